// The access rules for message boards and file areas, decided from the
// caller's level and flag sets alone; nothing here reads a file.
#include "formats/board_access.hpp"

#include "formats/board.hpp"
#include "formats/files_ra.hpp"

namespace ostrel {

CallerAccess CallerAccess::FromTexts(std::uint16_t security_level,
                                     const std::array<std::string_view, 4>& texts) {
  return CallerAccess{security_level, FlagBytesFromTexts(texts)};
}

BoardAccessResult CheckBoardAccess(const BoardEntry& board, const CallerAccess& caller) {
  if (board.sysop_security <= caller.security_level) {
    return {FlagsSatisfied(board.sysop_flags, caller.flags), true};
  }
  if (caller.security_level < board.read_security) return {false, false};
  return {FlagsSatisfied(board.read_flags, caller.flags),
          FlagsSatisfied(board.write_flags, caller.flags)};
}

BoardAccessResult CheckBoardAccess(const BoardTable& table, int board,
                                   const CallerAccess& caller) {
  if (!BoardTable::IsBoardNumber(board)) return {false, false};
  return CheckBoardAccess(table[board], caller);
}

bool MaySeeFileArea(const FilesRecord& area, const CallerAccess& caller) {
  return !area.AreaName().empty() && caller.security_level >= area.AreaSecurity() &&
         FlagsSatisfied(area.AreaFlags(), caller.flags);
}

}  // namespace ostrel

// Who may read and write a message board, and who may see a file area.
//
// One rule decides message boards for every part of the door: the caller's
// security level and flag sets against the board's read, write and sysop
// levels and flags. File areas have a simpler rule of their own (name in use,
// level, flags). Both use the same flag test: every flag the board or area
// requires must be held by the caller in the same set.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "formats/flag_sets.hpp"

namespace ostrel {

struct BoardEntry;
class BoardTable;
struct FilesRecord;

// The caller as the door kit reports them: security level and sets A..D.
struct CallerAccess {
  std::uint16_t security_level = 0;
  FlagBytes flags{};

  // From the kit's four "X-------" texts.
  [[nodiscard]] static CallerAccess FromTexts(std::uint16_t security_level,
                                              const std::array<std::string_view, 4>& texts);
};

struct BoardAccessResult {
  bool MayRead = false;
  bool MayWrite = false;
  bool operator==(const BoardAccessResult&) const = default;
};

// The board rule:
//  1. caller's level >= the board's sysop level: MayWrite, and MayRead when
//     the sysop flags are held;
//  2. else caller's level < the board's read level: neither;
//  3. else MayRead when the read flags are held, MayWrite when the write
//     flags are held.
// The board's write security level is not part of the rule.
[[nodiscard]] BoardAccessResult CheckBoardAccess(const BoardEntry& board,
                                                 const CallerAccess& caller);

// The same for board 1..200 of the table; a number outside that range (from
// a damaged reply packet, say) is neither readable nor writable.
[[nodiscard]] BoardAccessResult CheckBoardAccess(const BoardTable& table, int board,
                                                 const CallerAccess& caller);

// A file area is seen when its name is not empty, the caller's level is at
// least AreaSecurity and the caller holds every flag AreaFlags requires.
[[nodiscard]] bool MaySeeFileArea(const FilesRecord& area, const CallerAccess& caller);

}  // namespace ostrel

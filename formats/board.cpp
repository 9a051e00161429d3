// MESSAGES.RA read into the door's board table. A table is replaced only
// by a whole one: a file too short for all 200 boards leaves it as it was.
#include "formats/board.hpp"

#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

BoardEntry MakeBoardEntry(const BoardRecord& record) {
  BoardEntry entry;
  entry.name = record.Name();
  // An empty name stays empty, so Defined() still marks the board as undefined. Any other name is
  // cut or padded with blanks to 29, so "Mail" gets 25 trailing blanks.
  if (!entry.name.empty()) entry.name.resize(BoardEntry::kNameWidth, ' ');
  entry.read_security = record.ReadSecurity();
  entry.write_security = record.WriteSecurity();
  entry.sysop_security = record.SysopSecurity();
  entry.read_flags = record.ReadFlags();
  entry.write_flags = record.WriteFlags();
  entry.sysop_flags = record.SysopFlags();
  entry.type = record.Type();
  entry.kind = record.Kind();
  return entry;
}

// Board b is held at index b - 1. A number outside 1..200 throws before any array access.
const BoardEntry& BoardTable::operator[](int board) const {
  if (!IsBoardNumber(board)) throw RunTimeError(kFatalRangeCheck);
  return entries_[static_cast<std::size_t>(board - 1)];
}

BoardEntry& BoardTable::operator[](int board) {
  if (!IsBoardNumber(board)) throw RunTimeError(kFatalRangeCheck);
  return entries_[static_cast<std::size_t>(board - 1)];
}

int BoardCount(const BoardTable& table) {
  int count = 0;
  for (int board = 1; board <= kMaxBoards; ++board) {
    if (table[board].Defined()) ++count;
  }
  return count;
}

BoardTableLoad LoadBoardTable(const std::string& host_path, BoardTable& table) {
  BoardTableLoad load;
  RecordFile file;
  // When the open fails, the DOS number is kept, records_read stays 0 and the table is not
  // touched.
  load.dos_error = file.TryOpen(host_path, BoardRecord::kSize, OpenMode::kRead);
  if (load.dos_error != 0) {
    load.status = BoardTableStatus::kOpenFailed;
    return load;
  }
  // Records are collected in a fresh table. A read failure partway through returns early with
  // `table` unchanged, and records_read counts the boards read before it.
  BoardTable fresh;
  for (int board = 1; board <= kMaxBoards; ++board) {
    BoardRecord record;
    load.dos_error = file.TryRead(record.span());
    if (load.dos_error != 0) {
      load.status = BoardTableStatus::kTooShort;
      return load;
    }
    fresh[board] = MakeBoardEntry(record);
    ++load.records_read;
  }
  table = fresh;
  return load;
}

std::uint16_t ReadBoardRecord(const std::string& host_path, int board, BoardRecord& record) {
  // Rejects the number before the file is opened, and then maps board b to record b - 1.
  if (!BoardTable::IsBoardNumber(board)) return kFatalRangeCheck;
  return TryReadRecordAt(host_path, board - 1, record);
}

}  // namespace ostrel

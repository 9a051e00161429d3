// MESSAGES.RA records, the board table the door keeps, SYSINFO.BBS and
// LASTCALL.BBS.
#include "formats/board.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/lastcall.hpp"
#include "formats/sysinfo.hpp"
#include "platform/dos_error.hpp"
#include "tests/formats/field_tables.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

using test::CheckFieldCases;
using test::Counted;
using test::FieldCase;
using test::RecordsText;
using test::TempDir;

// Each row starts from the same patterned image, so a setter that spills past its field, or a
// getter that reads the wrong offset, fails at a named byte. The shared flag bytes mix 0x00, 0x01,
// 0x80 and 0xFF, so a dropped high bit or a swapped byte shows in any of the three flag sets.
TEST(BoardRecordTest, FieldsSitAtTheirOffsets) {
  const FlagBytes flags{0x01, 0x80, 0x00, 0xFF};
  // At the full 60 characters the counted origin line takes 61 bytes, 66 through 126, so it ends
  // just before AddressIndex at 127 and the row also shows that the two fields do not overlap.
  std::string origin(60, 'o');
  // The name is a counted string of 41 bytes (length at 0, then up to 40 characters), so Type sits
  // at 41. Sixteen-bit values are stored low byte first, e.g. 0x1234 at 48 becomes 0x34 then 0x12.
  CheckFieldCases<BoardRecord>({
      {"Name", 0, Counted("General"), [](BoardRecord& r) { r.SetName("General"); },
       [](const BoardRecord& r) { return r.Name() == "General"; }},
      {"Name cut to 40", 0, Counted(std::string(40, 'N')),
       [](BoardRecord& r) { r.SetName(std::string(45, 'N')); },
       [](const BoardRecord& r) { return r.Name() == std::string(40, 'N'); }},
      {"Type", 41, {2}, [](BoardRecord& r) { r.SetType(kBoardEchomail); },
       [](const BoardRecord& r) { return r.Type() == kBoardEchomail; }},
      {"Kind", 42, {3}, [](BoardRecord& r) { r.SetKind(kBoardReadOnly); },
       [](const BoardRecord& r) { return r.Kind() == kBoardReadOnly; }},
      {"Attributes", 43, {0x29}, [](BoardRecord& r) { r.SetAttributes(0x29); },
       [](const BoardRecord& r) {
         // 0x29 has three bits set (0x01, 0x08, 0x20). The read-back checks that three named
         // attributes all report set from that one byte.
         return r.HasAttribute(kBoardOriginWithAddress) && r.HasAttribute(kBoardFromAsWritten) &&
                r.HasAttribute(kBoardUseAlias);
       }},
      {"ReadSecurity", 48, {0x34, 0x12}, [](BoardRecord& r) { r.SetReadSecurity(0x1234); },
       [](const BoardRecord& r) { return r.ReadSecurity() == 0x1234; }},
      {"ReadFlags", 50, {0x01, 0x80, 0x00, 0xFF}, [&](BoardRecord& r) { r.SetReadFlags(flags); },
       [&](const BoardRecord& r) { return r.ReadFlags() == flags; }},
      {"WriteSecurity", 54, {0xFF, 0xFF}, [](BoardRecord& r) { r.SetWriteSecurity(65535); },
       [](const BoardRecord& r) { return r.WriteSecurity() == 65535; }},
      {"WriteFlags", 56, {0x01, 0x80, 0x00, 0xFF}, [&](BoardRecord& r) { r.SetWriteFlags(flags); },
       [&](const BoardRecord& r) { return r.WriteFlags() == flags; }},
      {"SysopSecurity", 60, {100, 0}, [](BoardRecord& r) { r.SetSysopSecurity(100); },
       [](const BoardRecord& r) { return r.SysopSecurity() == 100; }},
      {"SysopFlags", 62, {0x01, 0x80, 0x00, 0xFF}, [&](BoardRecord& r) { r.SetSysopFlags(flags); },
       [&](const BoardRecord& r) { return r.SysopFlags() == flags; }},
      {"OriginLine full width", 66, Counted(origin),
       [&](BoardRecord& r) { r.SetOriginLine(origin); },
       [&](const BoardRecord& r) { return r.OriginLine() == origin; }},
      {"AddressIndex", 127, {7}, [](BoardRecord& r) { r.SetAddressIndex(7); },
       [](const BoardRecord& r) { return r.AddressIndex() == 7; }},
  });
}

// A length byte above a field's capacity is read as the capacity, 255 as 40 for the name and 200
// as 60 for the origin line, rather than running on into the next field. MakeBoardEntry then cuts
// the already clamped name to 29.
TEST(BoardRecordTest, DamagedLengthBytesAreClamped) {
  BoardRecord r;
  r.bytes[0] = 255;
  r.bytes[66] = 200;
  EXPECT_EQ(r.Name().size(), 40u);
  EXPECT_EQ(r.OriginLine().size(), 60u);
  EXPECT_EQ(MakeBoardEntry(r).name.size(), 29u);
}

// Blank record with only the name set, so that Defined() and the name are the only things a test
// varies.
BoardRecord NamedBoard(std::string_view name) {
  BoardRecord r;
  r.SetName(name);
  return r;
}

// Names over 29 characters are cut to 29, and shorter ones are padded with spaces to 29, e.g.
// "Abc" plus 26 spaces. An empty name stays empty instead of becoming 29 spaces.
TEST(BoardTableTest, NameIsCutOrPaddedToTwentyNine) {
  struct Case {
    std::string stored;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {std::string(35, 'L'), std::string(29, 'L')},
      {"Abc", "Abc" + std::string(26, ' ')},
      {std::string(29, 'x'), std::string(29, 'x')},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(MakeBoardEntry(NamedBoard(c.stored)).name, c.kept);
    // Defined() follows whether the stored name is non-empty, not the padded length.
    EXPECT_EQ(MakeBoardEntry(NamedBoard(c.stored)).Defined(), !c.stored.empty());
  }
}

// Every level and flag set gets its own values, so a copy that mixes up read, write and sysop
// fields is caught.
TEST(BoardTableTest, EntryKeepsLevelsFlagsTypeAndKind) {
  BoardRecord r = NamedBoard("Net");
  r.SetReadSecurity(10);
  r.SetWriteSecurity(20);
  r.SetSysopSecurity(30);
  r.SetReadFlags({1, 2, 3, 4});
  r.SetWriteFlags({5, 6, 7, 8});
  r.SetSysopFlags({9, 10, 11, 12});
  r.SetType(kBoardNetmail);
  r.SetKind(kBoardPrivateOnly);
  const BoardEntry e = MakeBoardEntry(r);
  EXPECT_EQ(e.read_security, 10);
  EXPECT_EQ(e.write_security, 20);
  EXPECT_EQ(e.sysop_security, 30);
  EXPECT_EQ(e.read_flags, (FlagBytes{1, 2, 3, 4}));
  EXPECT_EQ(e.write_flags, (FlagBytes{5, 6, 7, 8}));
  EXPECT_EQ(e.sysop_flags, (FlagBytes{9, 10, 11, 12}));
  EXPECT_EQ(e.type, kBoardNetmail);
  EXPECT_EQ(e.kind, kBoardPrivateOnly);
}

// Boards are numbered from 1 to 200. Indexing 0, 201 or -1 must throw RunTimeError carrying
// kFatalRangeCheck. If nothing is thrown, ADD_FAILURE records the index that got through.
TEST(BoardTableTest, BoardNumbersOutsideOneToTwoHundredAreARangeError) {
  BoardTable table;
  EXPECT_NO_THROW((void)table[1]);
  EXPECT_NO_THROW((void)table[200]);
  for (int bad : {0, 201, -1}) {
    try {
      (void)table[bad];
      ADD_FAILURE() << bad;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Number(), kFatalRangeCheck);
    }
  }
}

// MESSAGES.RA with `count` records; board b is named "Board b" when
// `named(b)`.
std::string MessagesRa(int count, bool (*named)(int)) {
  std::vector<BoardRecord> records;
  // Counting from 1 puts board b in record b-1, the order the file holds them. Unnamed boards are
  // left as default records.
  for (int b = 1; b <= count; ++b) {
    records.push_back(named(b) ? NamedBoard("Board " + std::to_string(b)) : BoardRecord{});
  }
  return RecordsText(records);
}

// Boards named are those where b % 3 == 0 (3, 6, ..., 198, which is 66 boards) plus board 200,
// giving 67. Board 3's name "Board 3" is 7 characters, so it is padded with 22 spaces to reach 29.
TEST(BoardTableTest, LoadsTwoHundredBoardsAndCountsTheNamedOnes) {
  TempDir dir;
  const std::string path =
      dir.Write("MESSAGES.RA", MessagesRa(200, [](int b) { return b % 3 == 0 || b == 200; }));
  BoardTable table;
  const BoardTableLoad load = LoadBoardTable(path, table);
  ASSERT_EQ(load.status, BoardTableStatus::kOk);
  EXPECT_EQ(load.records_read, 200);
  EXPECT_EQ(BoardCount(table), 67);  // 66 multiples of 3, and board 200
  EXPECT_EQ(table[3].name, "Board 3" + std::string(22, ' '));
  EXPECT_FALSE(table[1].Defined());
  EXPECT_TRUE(table[200].Defined());
}

// Of 205 records only 200 to 205 are named. The count of 1 shows that records 201 to 205 are never
// loaded.
TEST(BoardTableTest, ALongerFileIsReadOnlyToBoardTwoHundred) {
  TempDir dir;
  const std::string path = dir.Write("MESSAGES.RA", MessagesRa(205, [](int b) { return b > 199; }));
  BoardTable table;
  ASSERT_EQ(LoadBoardTable(path, table).status, BoardTableStatus::kOk);
  EXPECT_EQ(BoardCount(table), 1);
  EXPECT_EQ(table[200].name.substr(0, 9), "Board 200");
}

// Board 5 is preset to "Kept", so both failing loads can be shown to leave the table unchanged
// rather than half filled.
TEST(BoardTableTest, AShortOrMissingFileIsAClearFailureAndLeavesTheTableAlone) {
  TempDir dir;
  BoardTable table;
  table[5].name = "Kept";

  // 199 whole records and half of the 200th.
  std::string data = MessagesRa(200, [](int) { return true; });
  // Records are 128 bytes, so 199 * 128 + 64 = 25536 bytes is 199 whole records and half of the
  // 200th. The load reports 199 records read, then kTooShort with kIoReadPastEof.
  const std::string path = dir.Write("MESSAGES.RA", data.substr(0, 199 * 128 + 64));
  BoardTableLoad load = LoadBoardTable(path, table);
  EXPECT_EQ(load.status, BoardTableStatus::kTooShort);
  EXPECT_EQ(load.dos_error, kIoReadPastEof);
  EXPECT_EQ(load.records_read, 199);
  EXPECT_EQ(table[5].name, "Kept");

  load = LoadBoardTable(dir / "NOPE.RA", table);
  EXPECT_EQ(load.status, BoardTableStatus::kOpenFailed);
  EXPECT_EQ(load.dos_error, kDosFileNotFound);
  EXPECT_EQ(table[5].name, "Kept");
}

// ReadBoardRecord takes a 1-based board number, so board 42 reads records[41] and returns 0.
// Numbers 0 and 201 return kFatalRangeCheck, and a missing file returns kDosFileNotFound.
TEST(BoardTableTest, ReadsOneRecordAfreshForPosting) {
  TempDir dir;
  std::vector<BoardRecord> records(200);
  records[41].SetName("Echo");
  records[41].SetOriginLine("Our origin");
  records[41].SetAddressIndex(3);
  const std::string path = dir.Write("MESSAGES.RA", RecordsText(records));

  BoardRecord r;
  ASSERT_EQ(ReadBoardRecord(path, 42, r), 0);
  EXPECT_EQ(r, records[41]);
  EXPECT_EQ(ReadBoardRecord(path, 0, r), kFatalRangeCheck);
  EXPECT_EQ(ReadBoardRecord(path, 201, r), kFatalRangeCheck);
  EXPECT_EQ(ReadBoardRecord(dir / "none", 1, r), kDosFileNotFound);
}

// TotalCalls is four bytes, low byte first, at offset 0: 0x12345678 is stored as 78 56 34 12.
TEST(SysInfoTest, TotalCallsRoundTripAndReading) {
  CheckFieldCases<SysInfoRecord>({
      {"TotalCalls", 0, {0x78, 0x56, 0x34, 0x12},
       [](SysInfoRecord& r) { r.SetTotalCalls(0x12345678); },
       [](const SysInfoRecord& r) { return r.TotalCalls() == 0x12345678; }},
  });

  TempDir dir;
  SysInfoRecord stored;
  stored.SetTotalCalls(4711);
  SysInfoRecord read;
  ASSERT_EQ(ReadSysInfo(dir.Write("SYSINFO.BBS", RecordsText<SysInfoRecord>({stored})), read), 0);
  EXPECT_EQ(read.TotalCalls(), 4711);

  // Set to 1 first, so that a failed read which wrote into the record would show. The 100-byte
  // file is shorter than one record and yields kIoReadPastEof.
  read.SetTotalCalls(1);
  EXPECT_EQ(ReadSysInfo(dir.Write("SHORT.BBS", std::string(100, '\0')), read), kIoReadPastEof);
  EXPECT_EQ(read.TotalCalls(), 1);
  EXPECT_EQ(ReadSysInfo(dir / "none", read), kDosFileNotFound);
}

// CallerName's length byte is at 1 and Location's at 73. Baud is two bytes, low first, at 99: 9600
// = 0x2580 is stored as 80 25.
TEST(LastCallTest, FieldsSitAtTheirOffsets) {
  CheckFieldCases<LastCallRecord>({
      {"CallerName", 1, Counted("Jane Doe"), [](LastCallRecord& r) { r.SetCallerName("Jane Doe"); },
       [](const LastCallRecord& r) { return r.CallerName() == "Jane Doe"; }},
      {"Location", 73, Counted("Springfield"),
       [](LastCallRecord& r) { r.SetLocation("Springfield"); },
       [](const LastCallRecord& r) { return r.Location() == "Springfield"; }},
      {"Baud", 99, {0x80, 0x25}, [](LastCallRecord& r) { r.SetBaud(9600); },
       [](const LastCallRecord& r) { return r.Baud() == 9600; }},
  });
}

// Records are 118 bytes and the newest is the last whole one. A file of 2 * 118 + 50 = 286 bytes
// ignores the 50-byte tail and yields "Second".
TEST(LastCallTest, ReadsTheNewestWholeRecordAndNothingFromAnEmptyFile) {
  TempDir dir;
  std::vector<LastCallRecord> calls(3);
  calls[0].SetCallerName("First");
  calls[1].SetCallerName("Second");
  calls[2].SetCallerName("Newest");
  calls[2].SetBaud(2400);

  std::optional<LastCallRecord> last;
  ASSERT_EQ(ReadLastCall(dir.Write("A.BBS", RecordsText(calls)), last), 0);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->CallerName(), "Newest");
  EXPECT_EQ(last->Baud(), 2400);

  // A torn tail after two records is no record.
  ASSERT_EQ(ReadLastCall(dir.Write("B.BBS", RecordsText(calls).substr(0, 2 * 118 + 50)), last), 0);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->CallerName(), "Second");

  // `last` still holds "Second" here, so an empty file must clear it. The same holds for the
  // 117-byte file, one byte short of a record. Both cases return 0.
  EXPECT_EQ(ReadLastCall(dir.Write("EMPTY.BBS", ""), last), 0);
  EXPECT_FALSE(last.has_value());
  EXPECT_EQ(ReadLastCall(dir.Write("TINY.BBS", std::string(117, 'x')), last), 0);
  EXPECT_FALSE(last.has_value());
  EXPECT_EQ(ReadLastCall(dir / "none", last), kDosFileNotFound);
}

}  // namespace
}  // namespace ostrel

// Door user records and OSUSER.DAT: offsets, scan modes, the new-caller
// record, start-of-call rules, finding by name and appending.
#include "formats/door_user.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_error.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// The caller's name as the door builds it: padded with blanks to 25.
std::string Padded(std::string name) {
  // Short names get blanks up to 25 characters, and longer names are kept whole rather than cut.
  // For example, "John Smith" (10 characters) gains 15 blanks.
  name.resize(std::max<std::size_t>(name.size(), 25), ' ');
  return name;
}

// Only the name is set, through SetUserName, so any cut to the name's capacity applies just as in
// the door.
DoorUser Named(std::string_view name) {
  DoorUser u;
  u.SetUserName(name);
  return u;
}

// The file is truncated first, so it holds exactly these records followed by `extra_tail` copies
// of `tail_byte`. A nonzero tail imitates a write cut short partway through a record.
void WriteRecords(const std::string& path, const std::vector<DoorUser>& users,
                  std::size_t extra_tail = 0, std::uint8_t tail_byte = 0) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const DoorUser& u : users) {
    out.write(reinterpret_cast<const char*>(u.bytes.data()), DoorUser::kSize);
  }
  std::string tail(extra_tail, static_cast<char>(tail_byte));
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
}

TEST(DoorUserTest, FieldsLieAtTheirOffsets) {
  DoorUser u;
  // A 40-character name is stored as length 35 plus 35 characters in bytes 1..35. Byte 36, the
  // first Selected byte, must stay zero.
  u.SetUserName(std::string(40, 'N'));  // cut to 35
  EXPECT_EQ(u.bytes[0], 35);
  EXPECT_EQ(u.bytes[35], 'N');
  EXPECT_EQ(u.bytes[36], 0);

  struct BoardFlag {
    const char* name;
    std::size_t offset;
    void (DoorUser::*set)(int, bool);
    bool (DoorUser::*get)(int) const;
  };
  // Each flag array has one byte per board for boards 1..200, and board b lies at offset + b - 1.
  // The arrays follow one another 200 bytes apart: 36, 236, 436 and 636. Boards 1, 77 and 200 test
  // both ends and the middle.
  const BoardFlag flags[] = {
      {"Selected", 36, &DoorUser::SetSelected, &DoorUser::Selected},
      {"AllMail", 236, &DoorUser::SetAllMail, &DoorUser::AllMail},
      {"PersonalOnly", 436, &DoorUser::SetPersonalOnly, &DoorUser::PersonalOnly},
      {"OwnMail", 636, &DoorUser::SetOwnMail, &DoorUser::OwnMail},
  };
  for (const BoardFlag& f : flags) {
    SCOPED_TRACE(f.name);
    for (int b : {1, 77, 200}) {
      DoorUser v;
      (v.*f.set)(b, true);
      EXPECT_EQ(v.bytes[f.offset + static_cast<std::size_t>(b - 1)], 1);
      // Exactly one byte in the whole record is nonzero, so the setter touched no neighbour.
      EXPECT_EQ(std::count(v.bytes.begin(), v.bytes.end(), 0), DoorUser::kSize - 1);
      EXPECT_TRUE((v.*f.get)(b));
      // Another board reads false: board 2 when board 1 was set, otherwise board 1.
      EXPECT_FALSE((v.*f.get)(b == 1 ? 2 : 1));
    }
  }

  // Saved pointers are 16-bit little-endian words from offset 836, with board b at 836 + 2 * (b -
  // 1). Board 200 is therefore at 836 + 398, and 0x1234 is stored as 0x34 then 0x12.
  u.SetSavedPointer(1, 0x1234);
  u.SetSavedPointer(200, 0xFFFE);
  EXPECT_EQ(u.bytes[836], 0x34);
  EXPECT_EQ(u.bytes[837], 0x12);
  EXPECT_EQ(u.bytes[836 + 398], 0xFE);
  EXPECT_EQ(u.bytes[836 + 399], 0xFF);
  // SavedPointers() is indexed from zero, so board 200 is element 199.
  EXPECT_EQ(u.SavedPointers()[199], 0xFFFE);

  u.SetIncludeBulletins(true);
  u.SetIncludeNewFiles(true);
  u.SetProtocol('7');
  u.SetPacker('3');
  u.SetNetStatus(true);
  u.SetLastQwkDate(138792);  // 0x00021E28
  // The single-byte fields begin at 1236, right after the 400 pointer bytes (836 + 400). The date
  // is a 32-bit little-endian value in bytes 1241..1244.
  const std::pair<std::size_t, std::uint8_t> bytes[] = {
      {1236, 1}, {1237, 1}, {1238, '7'}, {1239, '3'}, {1240, 1},
      {1241, 0x28}, {1242, 0x1E}, {1243, 0x02}, {1244, 0x00},
  };
  for (const auto& [off, value] : bytes) EXPECT_EQ(u.bytes[off], value) << "offset " << off;
  EXPECT_EQ(u.Protocol(), '7');
  EXPECT_EQ(u.Packer(), '3');
  EXPECT_EQ(u.LastQwkDate(), 138792);
  // Reading -1 back shows the date is read as a signed 32-bit value.
  u.SetLastQwkDate(-1);
  EXPECT_EQ(u.LastQwkDate(), -1);

  // Boards 0 and 201 are outside 1..200. Their setters change no byte, and the getter for board 0
  // gives 0.
  DoorUser before = u;
  u.SetSelected(0, true);
  u.SetSavedPointer(201, 5);
  EXPECT_EQ(u, before);
  EXPECT_EQ(u.SavedPointer(0), 0);
}

// Selected zero gives kNotSelected whatever the other two flags hold. Otherwise any nonzero
// PersonalOnly wins, even with AllMail set (for example 5, 9, 9). AllMail alone gives kAllMail,
// and neither flag gives kPersonalAndAll. Board 10 is index 9 in each array.
TEST(DoorUserTest, ScanModeFromTheThreeFlags) {
  struct Case {
    std::uint8_t selected, personal_only, all_mail;
    ScanMode mode;
  };
  const Case cases[] = {
      {0, 0, 0, ScanMode::kNotSelected},    {0, 1, 1, ScanMode::kNotSelected},
      {1, 1, 0, ScanMode::kPersonalOnly},   {1, 1, 1, ScanMode::kPersonalOnly},
      {5, 9, 9, ScanMode::kPersonalOnly},   {1, 0, 1, ScanMode::kAllMail},
      {1, 0, 0, ScanMode::kPersonalAndAll},
  };
  for (const Case& k : cases) {
    DoorUser u;
    u.bytes[DoorUser::kSelected + 9] = k.selected;
    u.bytes[DoorUser::kPersonalOnly + 9] = k.personal_only;
    u.bytes[DoorUser::kAllMail + 9] = k.all_mail;
    EXPECT_EQ(u.ScanModeOf(10), k.mode)
        << int{k.selected} << int{k.personal_only} << int{k.all_mail};
  }
}

TEST(DoorUserTest, PersonalOnlyAndAllMailAreNeverWrittenTogether) {
  DoorUser u;
  // Setting one of the two flags clears the other, so the last one set is the only one left.
  u.SetAllMail(3, true);
  u.SetPersonalOnly(3, true);
  EXPECT_FALSE(u.AllMail(3));
  u.SetAllMail(3, true);
  EXPECT_FALSE(u.PersonalOnly(3));
  u.SetAllMail(3, false);  // turning one off leaves the other alone
  EXPECT_FALSE(u.PersonalOnly(3));

  // Both raw bytes are forced on before each call, so SetScanMode must itself leave at most one of
  // them set and still read back as `m`.
  for (ScanMode m : {ScanMode::kPersonalOnly, ScanMode::kAllMail, ScanMode::kPersonalAndAll}) {
    u.bytes[DoorUser::kPersonalOnly + 2] = 1;
    u.bytes[DoorUser::kAllMail + 2] = 1;
    u.SetScanMode(3, m);
    EXPECT_EQ(u.ScanModeOf(3), m);
    EXPECT_FALSE(u.PersonalOnly(3) && u.AllMail(3));
  }
  u.SetScanMode(3, ScanMode::kNotSelected);
  EXPECT_EQ(u.ScanModeOf(3), ScanMode::kNotSelected);
}

TEST(DoorUserTest, NewCallerRecordIsByteExact) {
  DoorConfig config;
  // Blanks around and between the numbers are allowed. Boards 2 and 200 become Selected and
  // AllMail at indices 1 and 199.
  config.SetRequiredConfs(" 2 200 ");
  DoorUser u = NewDoorUser(Padded("John Smith"), config);

  std::array<std::uint8_t, 1245> want{};
  want[0] = 25;
  std::string name = Padded("John Smith");
  std::copy(name.begin(), name.end(), want.begin() + 1);
  for (std::size_t array : {DoorUser::kSelected, DoorUser::kAllMail}) {
    want[array + 1] = 1;    // board 2
    want[array + 199] = 1;  // board 200
  }
  // The other defaults of a new caller: bulletins and new files on, protocol '1', packer '1', net
  // status off, and last QWK date 138792 stored low byte first.
  want[1236] = 1;
  want[1237] = 1;
  want[1238] = '1';
  want[1239] = '1';
  want[1241] = 0x28;  // 138792 = 01-01-1980
  want[1242] = 0x1E;
  want[1243] = 0x02;
  EXPECT_EQ(u.bytes, want);
}

// A required board the caller can read is forced to kAllMail, which clears PersonalOnly and keeps
// OwnMail. A readable board that is not required keeps its settings. Any unreadable board,
// required or not, loses all four flags.
TEST(DoorUserTest, StartOfCallRulesRequireThenCheckAccess) {
  DoorConfig config;
  config.SetRequiredConfs("1 2");
  DoorUser u;
  for (int b = 1; b <= 4; ++b) {
    u.SetScanMode(b, ScanMode::kPersonalOnly);
    u.SetOwnMail(b, true);
  }
  // Board 1: required and readable. Board 2: required, not readable.
  // Board 3: readable. Board 4: not readable.
  ApplyStartOfCallRules(u, config, [](int b) { return b != 2 && b != 4; });

  EXPECT_EQ(u.ScanModeOf(1), ScanMode::kAllMail);
  EXPECT_FALSE(u.PersonalOnly(1));
  EXPECT_TRUE(u.OwnMail(1));
  EXPECT_EQ(u.ScanModeOf(3), ScanMode::kPersonalOnly);
  EXPECT_TRUE(u.OwnMail(3));
  for (int b : {2, 4}) {
    SCOPED_TRACE(b);
    EXPECT_FALSE(u.Selected(b));
    EXPECT_FALSE(u.AllMail(b));
    EXPECT_FALSE(u.PersonalOnly(b));
    EXPECT_FALSE(u.OwnMail(b));
  }
}

TEST(DoorUserTest, FindByNameIsExactAndTakesTheFirst) {
  TempDir dir;
  const std::string path = dir / "OSUSER.DAT";
  std::string caller = Padded("Joe Caller");

  DoorUser first = Named(caller);
  first.SetPacker('2');
  DoorUser second = Named(caller);
  second.SetPacker('3');
  // Record 0 differs in case, record 1 is unpadded and record 2 has one extra blank. So the first
  // exact match is record 3, and record 4 with the same name is skipped.
  WriteRecords(path, {Named(Padded("JOE CALLER")), Named("Joe Caller"),
                      Named(caller + " "), first, second});
  DoorUserFile file(path);

  std::optional<FoundDoorUser> found;
  // A return of 0 means the search ran. `found` stays empty when no record matches.
  ASSERT_EQ(file.TryFindByName(caller, found), 0);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->record, 3);
  EXPECT_EQ(found->user.Packer(), '2');

  // A difference in case, a longer name or an empty name finds nothing. Only the unpadded name
  // matches, at record 1.
  for (const std::string& other : {Padded("joe caller"), std::string("Joe Caller"),
                                   Padded("Joe Callers"), std::string()}) {
    SCOPED_TRACE("[" + other + "]");
    ASSERT_EQ(file.TryFindByName(other, found), 0);
    if (other == "Joe Caller") {
      ASSERT_TRUE(found.has_value());  // the unpadded record 1 is this exact name
      EXPECT_EQ(found->record, 1);
    } else {
      EXPECT_FALSE(found.has_value());
    }
  }
}

TEST(DoorUserTest, DamagedRecordsAndPartialTailAreNeverFound) {
  TempDir dir;
  const std::string path = dir / "OSUSER.DAT";
  std::string caller = Padded("Ann Other");

  // A length byte past the capacity whose first 35 characters match must not
  // pass for a 35-character name.
  std::string long_name(35, 'A');
  DoorUser damaged = Named(long_name);
  // The length byte 200 exceeds the 35-byte capacity, so the name is only 35 'A's followed by
  // bytes that are not part of it.
  damaged.bytes[0] = 200;
  // The start of a record for the caller, cut short at the end of the file.
  DoorUser tail = Named(caller);
  WriteRecords(path, {damaged});
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    // Writing 600 bytes, fewer than kSize, leaves a partial record after record 0.
    out.write(reinterpret_cast<const char*>(tail.bytes.data()), 600);
  }
  DoorUserFile file(path);
  std::optional<FoundDoorUser> found;
  ASSERT_EQ(file.TryFindByName(caller, found), 0);
  EXPECT_FALSE(found.has_value());
  ASSERT_EQ(file.TryFindByName(long_name, found), 0);
  EXPECT_FALSE(found.has_value());
  // Count includes whole records only, so the 600-byte tail is not counted.
  EXPECT_EQ(file.Count(), 1);

  // A missing file returns 2 from TryFindByName instead of throwing.
  EXPECT_EQ(DoorUserFile(dir / "NONE.DAT").TryFindByName(caller, found), 2);
}

TEST(DoorUserTest, AppendCutsPartialTailAndRewriteKeepsOthers) {
  TempDir dir;
  const std::string path = dir / "OSUSER.DAT";
  DoorUserFile file(path);
  std::int64_t count = 0;
  // TryCount gives 2 when the file does not exist. CreateEmptyIfMissing then makes a zero-length
  // file.
  EXPECT_EQ(file.TryCount(count), 2);  // not there yet
  file.CreateEmptyIfMissing();
  EXPECT_EQ(file.Count(), 0);

  // Append returns the record number of the new record: 0, then 1.
  EXPECT_EQ(file.Append(Named("A")), 0);
  EXPECT_EQ(file.Append(Named("B")), 1);
  file.CreateEmptyIfMissing();  // an existing file keeps its records
  EXPECT_EQ(file.Count(), 2);

  // A partial record at the end (a write cut short): the next record lands
  // on the boundary where the tail began.
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << std::string(100, 'x');
  }
  // The 100 junk bytes sit after record 1. Record 2 starts where they began, so the file ends at
  // exactly 3 * kSize.
  EXPECT_EQ(file.Append(Named("C")), 2);
  EXPECT_EQ(fs::file_size(path), 3 * DoorUser::kSize);
  EXPECT_EQ(file.ReadAt(2).UserName(), "C");

  DoorUser b = file.ReadAt(1);
  b.SetNetStatus(true);
  // Rewrite replaces record 1 in place. The file size and the records on either side stay the
  // same.
  file.Rewrite(1, b);
  EXPECT_EQ(file.ReadAt(0), Named("A"));
  EXPECT_EQ(file.ReadAt(1), b);
  EXPECT_EQ(file.ReadAt(2), Named("C"));
  EXPECT_EQ(fs::file_size(path), 3 * DoorUser::kSize);

  DoorUser out;
  // Record 3 is one past the last record, and -1 is negative: both return 100. ReadAt throws
  // RunTimeError for an index out of range.
  EXPECT_EQ(file.TryReadAt(3, out), 100);
  EXPECT_EQ(file.TryRewrite(-1, b), 100);
  EXPECT_THROW(file.ReadAt(5), RunTimeError);
}

// Several processes append at the same moment, starting from a file with a
// partial tail: every record must land on its own record number.
TEST(DoorUserTest, ConcurrentAppendsEachGetTheirOwnRecord) {
  TempDir dir;
  const std::string path = dir / "OSUSER.DAT";
  // The file starts with one whole record and a 700-byte partial tail.
  WriteRecords(path, {Named("Existing")}, 700, 'x');
  constexpr int kProcesses = 6;
  constexpr int kEach = 20;

  // The pipe is a gate. Each child blocks in read until every write end is closed, and then read
  // returns end of file in all children at once.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      (void)!::read(gate[0], &c, 1);  // wait until the parent lets all go
      DoorUserFile file(path);
      int bad = 0;
      for (int i = 0; i < kEach; ++i) {
        std::string name = "P" + std::to_string(p) + "-" + std::to_string(i);
        std::int64_t record = -1;
        if (file.TryAppend(Named(name), record) != 0) ++bad;
        DoorUser back;
        // Each record is read back by the number TryAppend returned. If two processes got the same
        // slot, one of them would see the other's name.
        if (file.TryReadAt(record, back) != 0 || back.UserName() != name) ++bad;
      }
      ::_exit(bad == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // end of file releases every child at once
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  DoorUserFile file(path);
  // A size of (1 + 120) * kSize shows the tail was cut once and that no two appends overlapped or
  // left gaps.
  ASSERT_EQ(fs::file_size(path), (1 + kProcesses * kEach) * DoorUser::kSize);
  std::map<std::string, int> seen;
  // Records 1..120 must hold 120 distinct names, each exactly once.
  for (std::int64_t n = 1; n <= kProcesses * kEach; ++n) ++seen[file.ReadAt(n).UserName()];
  EXPECT_EQ(file.ReadAt(0).UserName(), "Existing");
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * kEach));
  for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
}

}  // namespace
}  // namespace ostrel

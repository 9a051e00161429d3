// FILES.RA records and the file-area table of the call.
#include "formats/files_ra.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_error.hpp"
#include "tests/formats/field_tables.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

using test::CheckFieldCases;
using test::Counted;
using test::RecordsText;
using test::TempDir;

// Each case gives a field name, the byte offset where that field starts in the record, the bytes
// expected there, a setter and a check on the getter. AreaSecurity 300 is 0x012C, so it is stored
// low byte first as 0x2C 0x01 at offset 114.
TEST(FilesRecordTest, FieldsSitAtTheirOffsets) {
  // Three characters of drive and separator plus 37 gives 40 characters, enough to fill AreaPath
  // with no room left for a trailing separator.
  const std::string full_path = "C:\\" + std::string(37, 'D');
  CheckFieldCases<FilesRecord>({
      {"AreaName", 0, Counted("Utilities"), [](FilesRecord& r) { r.SetAreaName("Utilities"); },
       [](const FilesRecord& r) { return r.AreaName() == "Utilities"; }},
      {"AreaName cut to 30", 0, Counted(std::string(30, 'n')),
       [](FilesRecord& r) { r.SetAreaName(std::string(31, 'n')); },
       [](const FilesRecord& r) { return r.AreaName() == std::string(30, 'n'); }},
      {"AreaPath full width", 32, Counted(full_path),
       [&](FilesRecord& r) { r.SetAreaPath(full_path); },
       [&](const FilesRecord& r) { return r.AreaPath() == full_path; }},
      {"AreaSecurity", 114, {0x2C, 0x01}, [](FilesRecord& r) { r.SetAreaSecurity(300); },
       [](const FilesRecord& r) { return r.AreaSecurity() == 300; }},
      {"AreaFlags", 116, {0x01, 0x00, 0x80, 0x0F},
       [](FilesRecord& r) { r.SetAreaFlags({0x01, 0x00, 0x80, 0x0F}); },
       [](const FilesRecord& r) { return r.AreaFlags() == FlagBytes{0x01, 0x00, 0x80, 0x0F}; }},
  });
}

// AreaDirectory appends a backslash unless the stored path already ends in one. A forward slash
// counts as a separator too, and an empty path becomes a lone backslash.
TEST(FilesRecordTest, AreaDirectoryEndsInASeparator) {
  struct Case {
    std::string stored;
    std::string directory;
  };
  const std::string full = "C:\\" + std::string(37, 'D');
  const std::vector<Case> cases = {
      {"C:\\FILES\\UTIL", "C:\\FILES\\UTIL\\"},
      {"C:\\FILES\\UTIL\\", "C:\\FILES\\UTIL\\"},
      {"/srv/files/util/", "/srv/files/util/"},
      // A full 40-character path keeps its separator: it is not cut back
      // to the field's width.
      {full, full + "\\"},
      {"", "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(AreaDirectory(c.stored), c.directory);
  }
}

// Only the name and the path are set; every other field keeps its default value.
FilesRecord Area(std::string_view name, std::string_view path) {
  FilesRecord r;
  r.SetAreaName(name);
  r.SetAreaPath(path);
  return r;
}

// 203 records are written, but only 200 are loaded, and records 200 to 202 are dropped. The table
// is numbered from 1, so records[0] is area 1 and records[199] is area 200. Area 2 holds a default
// record, so it is not in use.
TEST(FileAreaTableTest, LoadsTwoHundredAreasWithTheirDirectories) {
  TempDir dir;
  std::vector<FilesRecord> records(203);
  records[0] = Area("Utilities", "C:\\FILES\\UTIL");
  records[199] = Area("Last", "C:\\LAST\\");
  records[200] = Area("Beyond", "C:\\BEYOND");
  FileAreaTable table;
  const FileAreaLoad load = LoadFileAreaTable(dir.Write("FILES.RA", RecordsText(records)), table);
  ASSERT_EQ(load.status, FileAreaLoadStatus::kOk);
  EXPECT_EQ(load.records_read, 200);
  EXPECT_EQ(table[1].directory, "C:\\FILES\\UTIL\\");
  EXPECT_EQ(table[1].record, records[0]);  // the record itself is kept as read
  EXPECT_TRUE(table[1].InUse());
  EXPECT_FALSE(table[2].InUse());
  EXPECT_EQ(table[200].directory, "C:\\LAST\\");
}

// Ten whole records followed by two stray bytes: the load reports the failed read, but areas 1 to
// 10 are still filled and area 11 stays unused.
TEST(FileAreaTableTest, AReadFailureKeepsTheAreasBeforeIt) {
  TempDir dir;
  std::vector<FilesRecord> records(10, Area("Some", "C:\\SOME"));
  FileAreaTable table;
  FileAreaLoad load = LoadFileAreaTable(dir.Write("FILES.RA", RecordsText(records) + "xx"), table);
  EXPECT_EQ(load.status, FileAreaLoadStatus::kReadFailed);
  EXPECT_EQ(load.dos_error, kIoReadPastEof);
  EXPECT_EQ(load.records_read, 10);
  EXPECT_TRUE(table[10].InUse());
  EXPECT_FALSE(table[11].InUse());

  // The same table is reused. A path that does not exist fails at open time and reports the DOS
  // file-not-found code.
  load = LoadFileAreaTable(dir / "none", table);
  EXPECT_EQ(load.status, FileAreaLoadStatus::kOpenFailed);
  EXPECT_EQ(load.dos_error, kDosFileNotFound);
}

// Only 1 to 200 are area numbers. Indexing outside that range throws rather than returning an
// entry.
TEST(FileAreaTableTest, AreaNumbersOutsideOneToTwoHundredAreARangeError) {
  FileAreaTable table;
  EXPECT_FALSE(FileAreaTable::IsAreaNumber(0));
  EXPECT_TRUE(FileAreaTable::IsAreaNumber(200));
  EXPECT_THROW((void)table[201], RunTimeError);
}

// The trailing "torn" bytes are shorter than a record, so they are not read. A record with an
// empty name and path is still returned. A missing file gives its DOS number and leaves `read`
// empty, even though it held three records before the call.
TEST(FileAreaTableTest, ScansReadEveryWholeRecordInFileOrder) {
  TempDir dir;
  std::vector<FilesRecord> records = {Area("One", "A"), Area("", ""), Area("Three", "C")};
  std::vector<FilesRecord> read;
  ASSERT_EQ(ReadFilesRecords(dir.Write("FILES.RA", RecordsText(records) + "torn"), read), 0);
  EXPECT_EQ(read, records);
  EXPECT_EQ(ReadFilesRecords(dir / "none", read), kDosFileNotFound);
  EXPECT_TRUE(read.empty());
}

}  // namespace
}  // namespace ostrel

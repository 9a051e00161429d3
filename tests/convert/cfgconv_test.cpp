// CFGCONV run as the sysop runs it: output bytes of the converted file,
// console texts and exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/convert/child_process.hpp"

namespace ostrel {
namespace {

using test::ByteVec;
using test::Cat;
using test::DiffOffsets;
using test::Place;
using test::ReadBytes;
using test::RunProgram;
using test::TempDir;
using test::Text;
using test::WriteBytes;

// Sizes of the whole 3.0 file and the 3.1 file; the last 3.0 field, 200 short names of 11 bytes
// from 1921, ends at 1921 + 2200 = 4121.
constexpr std::size_t kOldSize = 4121;
constexpr std::size_t kNewSize = 5486;
// Printed before any check on the file; only the no-argument failure comes without it.
const std::string kConverting = "Converting Ostrel 3.0 Config file to Ostrel 3.1 format...\n";

std::string Cfgconv() { return test::ProgramPath("cfgconv"); }

// One field of the 3.0 file and where and how it must land in the new file.
// An empty `new_bytes` means "the same bytes"; a negative `old_offset` marks
// a field that only the new layout has.
struct FieldRow {
  const char* what;
  // Signed so that -1 can mark a field the 3.0 layout lacks.
  long old_offset;
  ByteVec old_bytes;
  std::size_t new_offset;
  ByteVec new_bytes;
};

// A path at the full capacity of 40 characters.
const std::string kPath40 = "C:\\A23456789\\B23456789\\C23456789\\D23456\\";

// New fields push later ones along: the 3-byte work drive at 209 shifts fields by 3 (required
// confs 209 to 212), from packer 1 the shift is 6 (280 to 286), and after the 6 built-in protocol
// bytes at 703 it is 12 (697 to 709, 1321 to 1333). Packers repeat every 139 bytes and protocols
// every 156.
std::vector<FieldRow> FieldTable() {
  return {
      {"version", 0, Text("3.0"), 0, Text("3.1")},
      // Bytes past a text's length are not part of it: zero in the new file.
      {"sysop name", 6, Cat(Text("Jane Sysop"), {'X', 'Y'}), 6, Cat(Text("Jane Sysop"), {0, 0})},
      {"reserved", 32, {0xDE, 0xAD, 0xBE, 0xEF}, 32, {}},
      // A damaged length byte is read as the capacity.
      {"packet id", 36, Cat({0xFF}, {'O', 'S', 'T', 'B', 'B', 'S', '0', '1'}), 36,
       Cat({8}, {'O', 'S', 'T', 'B', 'B', 'S', '0', '1'})},
      {"RA path (full)", 45, Text(kPath40), 45, {}},
      {"exitinfo path", 86, Text("C:\\RA\\NODE1\\"), 86, {}},
      {"user file path", 127, Text("C:\\OSTREL\\"), 127, {}},
      {"local mail path", 168, Text("D:\\QWK\\"), 168, {}},
      {"work drive", -1, {}, 209, Text("C:")},
      {"required confs", 209, Text("1 5 12"), 212, {}},
      {"file extension", 250, Text("ZIP"), 253, {}},
      {"limits", 254,
       {100, 0, 0x2C, 1, 0xB0, 4, 0x60, 9, 0x80, 0x25, 10, 0, 20, 0, 30, 0, 40, 0, 0, 0x7D}, 257,
       {}},
      {"feature flags", 274, {1, 0, 2, 1, 0, 1}, 277, {1, 0, 1, 1, 0, 1}},
      {"tear line name", -1, {}, 283, {1}},
      {"packer 1 name", 280, Text("PKZIP"), 286, {}},
      {"packer 1 pack", 280 + 31, Text("PKZIP.EXE"), 286 + 31, {}},
      {"packer 1 unpack", 280 + 44, Text("PKUNZIP.EXE"), 286 + 44, {}},
      {"packer 1 pack opts", 280 + 57, Text("-esm"), 286 + 57, {}},
      {"packer 1 unpack opts", 280 + 98, Text("-o"), 286 + 98, {}},
      {"packer 2 name", 419, Text("LHA"), 425, {}},
      {"packer 2 unpack opts", 419 + 98, Text(kPath40), 425 + 98, {}},
      // An empty method 3 stays empty, whatever lies behind its length byte.
      {"packer 3 empty", 558, Cat(Text(""), {'A', 'R', 'J'}), 564, {0, 0, 0, 0}},
      {"built-in protocols", -1, {}, 703, {1, 1, 1, 1, 1, 1}},
      {"protocol 1 name", 697, Text("Zmodem"), 709, {}},
      {"protocol 1 program", 697 + 41, Text("DSZ.COM"), 709 + 41, {}},
      {"protocol 1 send", 697 + 54, Text("port #P sz #F"), 709 + 54, {}},
      {"protocol 1 receive", 697 + 105, Text("port #P rz #F"), 709 + 105, {}},
      {"protocol 4 name", 1165, Text(std::string(40, 'G')), 1177, {}},
      {"protocol 4 receive", 1165 + 105, Text(std::string(50, 'r')), 1177 + 105, {}},
      {"low bit board 1", 1321, {1}, 1333, {}},
      {"low bit board 200", 1321 + 199, {1}, 1333 + 199, {}},
      {"high bit board 2", 1521 + 1, {1}, 1533 + 1, {}},
      {"taglines board 200", 1721 + 199, {1}, 1733 + 199, {}},
      {"short name board 1", 1921, Text("General"), 1933, {}},
      {"short name board 200", 1921 + 199 * 11, Text("LastBoard1"), 1933 + 199 * 11, {}},
  };
}

struct Images {
  ByteVec old_file = ByteVec(kOldSize, 0);
  ByteVec expected = ByteVec(kNewSize, 0);
};

// Both images start all zero; each field goes into the old file at its old offset and into the
// expected file at its new offset, taking the old bytes when no new bytes are given.
Images BuildImages() {
  Images images;
  // Checked here so that a wrong kPath40 fails loudly instead of shifting the rows that use it.
  EXPECT_EQ(kPath40.size(), 40u);
  for (const FieldRow& row : FieldTable()) {
    if (row.old_offset >= 0) Place(images.old_file, static_cast<std::size_t>(row.old_offset), row.old_bytes);
    Place(images.expected, row.new_offset, row.new_bytes.empty() ? row.old_bytes : row.new_bytes);
  }
  return images;
}

// The file keeps its name and grows to kNewSize, and no work file is left beside it.
TEST(CfgconvTest, ConvertsEveryFieldInPlace) {
  TempDir dir;
  Images images = BuildImages();
  WriteBytes(dir / "OSTREL.CFG", images.old_file);

  auto result = RunProgram(Cfgconv(), {dir / "OSTREL.CFG"}, dir.Path());

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kConverting + "All Done!\n");
  auto converted = ReadBytes(dir / "OSTREL.CFG");
  ASSERT_TRUE(converted);
  ASSERT_EQ(converted->size(), kNewSize);
  // Every byte not in the table is zero in the new file.
  EXPECT_EQ(DiffOffsets(*converted, images.expected), std::vector<std::size_t>{});
  EXPECT_THAT(dir.Names(), ::testing::ElementsAre("OSTREL.CFG"));
}

// The work file is built in the target's directory, so the current directory stays empty and the
// target's directory ends with only the converted file.
TEST(CfgconvTest, BuildsNewFileBesideTheTargetNotInCurrentDirectory) {
  TempDir work;
  TempDir board;
  std::filesystem::create_directory(board / "cfg");
  WriteBytes(board / "cfg/ostrel.cfg", BuildImages().old_file);

  auto result = RunProgram(Cfgconv(), {board / "cfg/ostrel.cfg"}, work.Path());

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(ReadBytes(board / "cfg/ostrel.cfg"), BuildImages().expected);
  EXPECT_THAT(work.Names(), ::testing::IsEmpty());
  EXPECT_THAT(test::DirectoryNames(board / "cfg"), ::testing::ElementsAre("ostrel.cfg"));
}

// The door may be given the link or the file behind it: both must read the
// converted record, so the file is replaced and the link kept.
TEST(CfgconvTest, ConvertsTheFileBehindASymbolicLink) {
  TempDir work;
  TempDir board;
  WriteBytes(board / "OSTREL.CFG", BuildImages().old_file);
  std::filesystem::create_symlink(board / "OSTREL.CFG", work / "ostrel.cfg");

  // The relative link name is resolved from the working directory.
  auto result = RunProgram(Cfgconv(), {"ostrel.cfg"}, work.Path());

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(work / "ostrel.cfg"));
  EXPECT_EQ(ReadBytes(board / "OSTREL.CFG"), BuildImages().expected);
  EXPECT_THAT(work.Names(), ::testing::ElementsAre("ostrel.cfg"));
  EXPECT_THAT(board.Names(), ::testing::ElementsAre("OSTREL.CFG"));
}

// The drive mapping and a case-blind name match turn "c:\OSTREL\ostrel.cfg" into
// dir/ostrel/Ostrel.Cfg, and the name's case on disk is kept after conversion.
TEST(CfgconvTest, ResolvesDosPathThroughDriveMapping) {
  TempDir dir;
  std::filesystem::create_directory(dir / "ostrel");
  WriteBytes(dir / "ostrel/Ostrel.Cfg", BuildImages().old_file);

  auto result = RunProgram(Cfgconv(), {"c:\\OSTREL\\ostrel.cfg"}, dir.Path(), "",
                           {{"OSTREL_DRIVE_C", dir.Path()}});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kConverting + "All Done!\n");
  EXPECT_EQ(ReadBytes(dir / "ostrel/Ostrel.Cfg"), BuildImages().expected);
  EXPECT_THAT(test::DirectoryNames(dir / "ostrel"), ::testing::ElementsAre("Ostrel.Cfg"));
}

// A directory named OSTCFG.NEW stops the work file from being written; the program reports a
// run-time error, exits 1 and leaves both the old file and that directory as they were.
TEST(CfgconvTest, UnexpectedFailureLeavesTheOldFile) {
  TempDir dir;
  ByteVec original = BuildImages().old_file;
  WriteBytes(dir / "OSTREL.CFG", original);
  std::filesystem::create_directory(dir / "OSTCFG.NEW");  // in the way

  auto result = RunProgram(Cfgconv(), {"OSTREL.CFG"}, dir.Path());

  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.out, ::testing::StartsWith(kConverting + "\a\nRun-time error "));
  EXPECT_EQ(ReadBytes(dir / "OSTREL.CFG"), original);
  EXPECT_THAT(dir.Names(), ::testing::ElementsAre("OSTCFG.NEW", "OSTREL.CFG"));
}

// Failures: the message, exit code 1, the input untouched, nothing created.
struct FailureCase {
  const char* what;
  std::vector<std::string> args;
  std::optional<std::size_t> file_size;  // OSTREL.CFG written with this many bytes
  std::string out;
};

TEST(CfgconvTest, FailuresReportAndLeaveFilesAlone) {
  // Messages show the file name upper case. "unmapped drive" writes a full-size file that Q:
  // cannot reach, and 4120 bytes is one short of kOldSize, so it is too short.
  const std::vector<FailureCase> cases = {
      {"no argument", {}, std::nullopt,
       "\aYou must pass the name of the CFG file to convert!\n"},
      {"missing file", {"missing.cfg"}, std::nullopt,
       kConverting + "\aERROR: Could not open MISSING.CFG!\n"},
      {"unmapped drive", {"q:\\ostrel.cfg"}, 4121,
       kConverting + "\aERROR: Could not open Q:\\OSTREL.CFG!\n"},
      {"a directory", {"."}, std::nullopt, kConverting + "\aERROR: Could not open .!\n"},
      {"empty file", {"ostrel.cfg"}, 0,
       kConverting + "\aERROR: OSTREL.CFG is not a 3.0 config file (too short)!\n"},
      {"one byte short", {"ostrel.cfg"}, 4120,
       kConverting + "\aERROR: OSTREL.CFG is not a 3.0 config file (too short)!\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ByteVec original;
    if (c.file_size) {
      // Filled with 0x5A so that any rewrite of the file would show.
      original = ByteVec(*c.file_size, 0x5A);
      WriteBytes(dir / "ostrel.cfg", original);
    }

    auto result = RunProgram(Cfgconv(), c.args, dir.Path());

    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, c.out);
    // A file written by the case must still be the only entry, byte for byte; with no file
    // written, nothing may be created.
    if (c.file_size) {
      EXPECT_EQ(ReadBytes(dir / "ostrel.cfg"), original);
      EXPECT_THAT(dir.Names(), ::testing::ElementsAre("ostrel.cfg"));
    } else {
      EXPECT_THAT(dir.Names(), ::testing::IsEmpty());
    }
  }
}

}  // namespace
}  // namespace ostrel

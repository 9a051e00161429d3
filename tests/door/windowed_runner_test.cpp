// Child programs in a window of the local screen, and the archiver runs
// with real archivers (Info-ZIP zip and unzip, arj, lha).
#include "door/transfer/windowed_runner.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/dos_error.hpp"
#include "tests/door/transfer_test_dir.hpp"

namespace ostrel {
namespace {

using testing::ScratchDrive;

constexpr std::uint8_t kWhiteOnBlue = 0x1F;

// The files of a host directory: name -> bytes.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>()};
  }
  return files;
}

PackerDef Packer(const char* pack, const char* pack_options, const char* unpack,
                 const char* unpack_options) {
  PackerDef p;
  p.SetPackProgram(pack);
  p.SetPackOptions(pack_options);
  p.SetUnpackProgram(unpack);
  p.SetUnpackOptions(unpack_options);
  return p;
}

TEST(ArchiverCommandLines, AreBuiltFromThePackerEntry) {
  const PackerDef zip = Packer("ZIP.EXE", "-j -q", "UNZIP.EXE", "-o -j -qq");
  EXPECT_EQ(CompressCommandLine(zip, "C:\\00012345.678", "OSTREL"),
            "-j -q C:\\00012345.678\\OSTREL.QWK C:\\00012345.678\\*.*");
  EXPECT_EQ(DecompressCommandLine(zip, "C:\\00012345.678\\", "OSTREL", "C:\\00012345.678"),
            "-o -j -qq C:\\00012345.678\\OSTREL.REP C:\\00012345.678\\");
  EXPECT_EQ(DecompressCommandLine(zip, "C:\\MAIL\\", "OSTREL", "C:\\00012345.678"),
            "-o -j -qq C:\\MAIL\\OSTREL.REP C:\\00012345.678\\");
}

// Each archiver packs a work directory the way the download does and
// unpacks the result the way the upload does; what comes out is what went
// in, byte for byte.
TEST(ArchiverRuns, PackAndUnpackWithRealArchivers) {
  struct Case {
    const char* name;
    PackerDef packer;
  };
  const Case cases[] = {
      {"zip", Packer("ZIP.EXE", "-j -q", "UNZIP.EXE", "-o -j -qq")},
      {"arj", Packer("ARJ.EXE", "a -e", "ARJ.EXE", "e -y")},
      {"lha", Packer("LHA.EXE", "a", "LHA.EXE", "ef")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDrive drive;
    const DosPaths paths = drive.Paths();
    drive.MakeDir("00012345.678");
    drive.MakeDir("OUT");
    std::string big;
    for (int i = 0; i < 70000; ++i) big += static_cast<char>(i * 7 % 256);
    drive.WriteFile("00012345.678/MESSAGES.DAT", big);
    drive.WriteFile("00012345.678/CONTROL.DAT", "Ostrel Demo\r\n");
    drive.WriteFile("00012345.678/1.NDX", std::string("\0\0\0\x81\x01", 5));
    drive.WriteFile("00012345.678/DOOR.ID", "DOOR = Ostrel\r\n");
    const auto packed = FilesIn(drive.Host("00012345.678"));

    TextScreen screen;
    const std::int32_t packed_result = RunArchiver(
        screen, paths,
        ArchiverRun{ArchiverUse::kCompress, paths.FindProgram(c.packer.PackProgram()),
                    CompressCommandLine(c.packer, "C:\\00012345.678", "OSTREL"),
                    drive.Host("00012345.678")});
    ASSERT_EQ(packed_result, 0);
    ASSERT_TRUE(FileExists(drive.Host("00012345.678/OSTREL.QWK")));

    // The packet travels as a reply into another work directory.
    std::filesystem::copy_file(drive.Host("00012345.678/OSTREL.QWK"),
                               drive.Host("OUT/OSTREL.REP"));
    const std::int32_t unpacked_result = RunArchiver(
        screen, paths,
        ArchiverRun{ArchiverUse::kDecompress, paths.FindProgram(c.packer.UnpackProgram()),
                    DecompressCommandLine(c.packer, "C:\\OUT\\", "OSTREL", "C:\\OUT"),
                    drive.Host("OUT")});
    ASSERT_EQ(unpacked_result, 0);
    auto unpacked = FilesIn(drive.Host("OUT"));
    unpacked.erase("OSTREL.REP");
    EXPECT_EQ(unpacked, packed);
    // Nothing but the packed files and the packet in the packed directory
    // (no stray directories from stored paths either).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.Host("OUT")),
                            std::filesystem::directory_iterator()),
              5);
  }
}

// A reply packet can hold symbolic links and stored directories; only the
// plain files stay in the work directory, and nothing lands outside it.
TEST(ArchiverRuns, UnpackingKeepsOnlyPlainFilesInTheWorkDirectory) {
  struct Case {
    const char* name;
    const char* make;  // shell command run in the source directory
    PackerDef packer;
  };
  const Case cases[] = {
      {"zip", "zip -q -y ../OUT/OSTREL.REP OSTREL.MSG LINK.MSG sub/B.MSG",
       Packer("ZIP.EXE", "-j -q", "UNZIP.EXE", "-o -j -qq")},
      {"lha", "lha aq ../OUT/OSTREL.REP OSTREL.MSG LINK.MSG sub/B.MSG",
       Packer("LHA.EXE", "a", "LHA.EXE", "ef")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDrive drive;
    const DosPaths paths = drive.Paths();
    drive.MakeDir("SRC/sub");
    drive.MakeDir("OUT");
    drive.WriteFile("SECRET.TXT", "not for the caller");
    drive.WriteFile("SRC/OSTREL.MSG", "reply");
    drive.WriteFile("SRC/sub/B.MSG", "deeper");
    std::filesystem::create_symlink(drive.Host("SECRET.TXT"), drive.Host("SRC/LINK.MSG"));
    const std::string make = "cd '" + drive.Host("SRC") + "' && " + c.make + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);

    TextScreen screen;
    RunArchiver(screen, paths,
                ArchiverRun{ArchiverUse::kDecompress, paths.FindProgram(c.packer.UnpackProgram()),
                            DecompressCommandLine(c.packer, "C:\\OUT\\", "OSTREL", "C:\\OUT"),
                            drive.Host("OUT")});
    for (const auto& entry : std::filesystem::directory_iterator(drive.Host("OUT"))) {
      EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << entry.path();
    }
    EXPECT_EQ(drive.ReadFile("OUT/OSTREL.MSG"), "reply");
    EXPECT_EQ(drive.ReadFile("SECRET.TXT"), "not for the caller");
  }
}

TEST(ArchiverRuns, DamagedArchiveGivesTheArchiversExitCode) {
  ScratchDrive drive;
  const DosPaths paths = drive.Paths();
  drive.MakeDir("W");
  drive.WriteFile("W/OSTREL.REP", "this is no archive");
  const PackerDef zip = Packer("ZIP.EXE", "-j -q", "UNZIP.EXE", "-o -j -qq");
  TextScreen screen;
  const std::int32_t result = RunArchiver(
      screen, paths,
      ArchiverRun{ArchiverUse::kDecompress, paths.FindProgram("UNZIP.EXE"),
                  DecompressCommandLine(zip, "C:\\W\\", "OSTREL", "C:\\W"), drive.Host("W")});
  EXPECT_EQ(result, 9);  // unzip: "not a zip file"
}

TEST(ArchiverRuns, MissingProgramGivesOneAndClearsTheArea) {
  ScratchDrive drive;
  const DosPaths paths = drive.Paths();
  drive.MakeDir("W");
  TextScreen screen;
  for (const std::string& program : {std::string(), drive.Host("NOPE.EXE")}) {
    EXPECT_EQ(RunArchiver(screen, paths,
                          ArchiverRun{ArchiverUse::kCompress, program, "-j C:\\W\\A.QWK C:\\W\\*.*",
                                      drive.Host("W")}),
              1);
  }
  for (int row = 13; row <= 23; ++row) {
    for (int column = 2; column <= 79; ++column) {
      ASSERT_EQ(screen.At(column, row), (Cell{' ', 0x0F})) << column << "," << row;
    }
  }
}

// The runner itself: the window's character rules, colours, scrolling,
// exit codes, the prepared-run contract.
class WindowedRunnerTest : public ::testing::Test {
 protected:
  std::uint16_t Run(const std::string& script_body, std::string_view command_line = "") {
    const std::string script = drive_.Script("child.sh", script_body);
    return runner_.RunChild(script, command_line, 3, 14, 78, 22, kWhiteOnBlue);
  }
  std::string WindowRow(int row) { return screen_.TextAt(3, row, 76); }

  ScratchDrive drive_;
  DosPaths paths_ = drive_.Paths();
  TextScreen screen_;
  WindowedRunner runner_{screen_, paths_};
};

TEST_F(WindowedRunnerTest, DrawsTheChildsOutputWithTheWindowRules) {
  ASSERT_TRUE(runner_.PrepareSwap("OSTREL.SWP"));
  screen_.MoveCursor(1, 1);  // outside the window: clamped into it
  ASSERT_EQ(Run(R"(printf 'abc\tX\rZ\nline2\bQ\a\n\033[1;33mY\033[0mN')"), 0);
  EXPECT_EQ(runner_.ExitCode(), 0);

  EXPECT_EQ(WindowRow(14).substr(0, 10), "Zbc     X ");
  EXPECT_EQ(WindowRow(15).substr(0, 6), "lineQ ");  // BS blanks the cell, BEL dropped
  EXPECT_EQ(screen_.At(3, 16), (Cell{'Y', 0x1E}));   // colours on the window's background
  EXPECT_EQ(screen_.At(4, 16), (Cell{'N', kWhiteOnBlue}));
  EXPECT_EQ(screen_.At(2, 14).code, ' ');  // nothing left of the window
  EXPECT_EQ(screen_.At(2, 14).attribute, kDefaultAttribute);

  // The screen's own state is back.
  EXPECT_EQ(screen_.Window(), kWholeScreen);
  EXPECT_EQ(screen_.Cursor(), (Position{1, 1}));
  EXPECT_EQ(screen_.Attribute(), kDefaultAttribute);
  EXPECT_TRUE(screen_.Rules().bell_sounds);
}

TEST_F(WindowedRunnerTest, ScrollsInsideTheWindowAndWrapsAtItsEdge) {
  ASSERT_TRUE(runner_.PrepareSwap("OSTREL.SWP"));
  screen_.PutText(1, 13, "above", 0x07);
  screen_.PutText(1, 23, "below", 0x07);
  ASSERT_EQ(Run("i=1; while [ $i -le 12 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                "printf '%080d' 0"),
            0);
  // 12 lines and an 80-character one (wrapped onto a second row) in 9 rows.
  EXPECT_EQ(WindowRow(14).substr(0, 7), "line 6 ");
  EXPECT_EQ(WindowRow(20).substr(0, 7), "line 12");
  EXPECT_EQ(WindowRow(21), std::string(76, '0'));
  EXPECT_EQ(WindowRow(22).substr(0, 5), "0000 ");
  EXPECT_EQ(screen_.TextAt(1, 13, 5), "above");
  EXPECT_EQ(screen_.TextAt(1, 23, 5), "below");
}

TEST_F(WindowedRunnerTest, ExitCodesAndFailures) {
  ASSERT_TRUE(runner_.PrepareSwap("OSTREL.SWP"));
  EXPECT_FALSE(runner_.PrepareSwap("OSTREL.SWP"));  // one prepared run at a time

  EXPECT_EQ(Run("exit 3"), 0);
  EXPECT_EQ(runner_.ExitCode(), 3);
  EXPECT_EQ(Run("kill -9 $$"), 0);
  EXPECT_EQ(runner_.ExitCode(), 128 + 9);  // a killed child never reads as success

  EXPECT_EQ(runner_.RunChild(drive_.Host("MISSING.EXE"), "", 3, 14, 78, 22, kWhiteOnBlue),
            kDosFileNotFound);
  const std::string not_executable = drive_.Host("PLAIN.TXT");
  drive_.WriteFile("PLAIN.TXT", "text");
  EXPECT_EQ(runner_.RunChild(not_executable, "", 3, 14, 78, 22, kWhiteOnBlue), kDosAccessDenied);

  runner_.ReleaseSwap();
  EXPECT_EQ(Run("exit 0"), 1);  // no prepared run
  EXPECT_TRUE(runner_.PrepareSwap("OSTREL.SWP"));
}

TEST_F(WindowedRunnerTest, ChildGetsItsDirectoryAndNoneOfTheDoorsFiles) {
  ASSERT_TRUE(runner_.PrepareSwap("OSTREL.SWP"));
  drive_.MakeDir("WORK");
  const int fd = open(drive_.Host("held.bin").c_str(), O_CREAT | O_RDWR, 0600);  // no CLOEXEC
  ASSERT_GE(fd, 0);
  const std::string body = "pwd; [ -e /proc/$$/fd/" + std::to_string(fd) +
                           " ] && echo LEAK || echo CLEAN; read x && echo INPUT || echo EOF";
  ASSERT_EQ(Run(body, "C:\\WORK\\"), 0);
  close(fd);
  EXPECT_EQ(WindowRow(14).substr(0, drive_.Host("WORK").size()), drive_.Host("WORK"));
  EXPECT_EQ(WindowRow(15).substr(0, 6), "CLEAN ");
  EXPECT_EQ(WindowRow(16).substr(0, 4), "EOF ");
}

}  // namespace
}  // namespace ostrel

// Where MESSAGES.RA, FILES.RA, SYSINFO.BBS, LASTCALL.BBS and LIMITS.CTL are
// found: current directory, the RA directory, the board's system directory.
#include "formats/board_files.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/dos_error.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

// A board on drive C: the door runs in C:\DOOR, the RA directory is C:\RA
// and the system directory C:\SYS\.
class BoardFilesTest : public ::testing::Test {
 protected:
  BoardFilesTest() {
    std::filesystem::create_directories(dir_ / "DOOR");
    std::filesystem::create_directories(dir_ / "RA");
    std::filesystem::create_directories(dir_ / "SYS");
    env_["OSTREL_DRIVE_C"] = dir_.Path();
  }

  DosPaths Paths() const {
    return DosPaths([env = env_](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    });
  }

  std::string Find(std::string_view name, std::string_view system = "C:\\SYS\\") {
    test::WorkingDirectoryGuard cwd(dir_ / "DOOR");
    std::string host;
    last_error_ = FindBoardFile(Paths(), system, name, host);
    return host;
  }

  test::TempDir dir_;
  std::map<std::string, std::string> env_;
  std::uint16_t last_error_ = 0;
};

TEST_F(BoardFilesTest, TheCurrentDirectoryComesFirstInAnyCase) {
  dir_.Write("DOOR/messages.ra", "x");
  dir_.Write("RA/MESSAGES.RA", "x");
  env_["RA"] = "C:\\RA";
  EXPECT_EQ(Find(kMessagesRaName), dir_ / "DOOR/messages.ra");
  EXPECT_EQ(last_error_, 0);
}

TEST_F(BoardFilesTest, ThenTheRaDirectoryWithOrWithoutItsBackslash) {
  dir_.Write("RA/Files.Ra", "x");
  dir_.Write("SYS/FILES.RA", "x");
  for (const char* ra : {"C:\\RA", "C:\\RA\\", "c:\\ra"}) {
    SCOPED_TRACE(ra);
    env_["RA"] = ra;
    EXPECT_EQ(Find(kFilesRaName), dir_ / "RA/Files.Ra");
  }
}

TEST_F(BoardFilesTest, ThenTheSystemDirectoryWhetherTheFileExistsOrNot) {
  env_["RA"] = "C:\\RA";  // holds no LIMITS.CTL
  dir_.Write("SYS/limits.ctl", "x");
  EXPECT_EQ(Find(kLimitsCtlName), dir_ / "SYS/limits.ctl");

  // Missing everywhere: the system directory's name with the program's
  // spelling, so that opening it reports the file as missing.
  EXPECT_EQ(Find(kLastCallName), dir_ / "SYS/LASTCALL.BBS");
  EXPECT_EQ(last_error_, 0);
}

TEST_F(BoardFilesTest, ADirectoryOfTheNameIsNoFileAndAnEmptyOrUnmappedRaIsSkipped) {
  std::filesystem::create_directories(dir_ / "DOOR/SYSINFO.BBS");
  dir_.Write("SYS/SYSINFO.BBS", "x");
  for (const char* ra : {"", "Q:\\RA"}) {
    SCOPED_TRACE(ra);
    env_["RA"] = ra;
    EXPECT_EQ(Find(kSysInfoName), dir_ / "SYS/SYSINFO.BBS");
  }
}

TEST_F(BoardFilesTest, ASystemDirectoryOnAnUnmappedDriveFails) {
  Find(kMessagesRaName, "Q:\\RA\\");
  EXPECT_EQ(last_error_, kDosBadDrive);
}

}  // namespace
}  // namespace ostrel

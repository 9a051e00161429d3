// Where MESSAGES.RA, FILES.RA, SYSINFO.BBS, LASTCALL.BBS and LIMITS.CTL are
// found: current directory, the RA directory, the board's system directory.
#include "formats/board_files.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/dos_error.hpp"
#include "tests/formats/board_fixture.hpp"

namespace ostrel {
namespace {

// Runs a test inside a directory and goes back afterwards.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory() {
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
  }

 private:
  std::filesystem::path saved_;
};

// A board on drive C: the door runs in C:\DOOR, the RA directory is C:\RA
// and the system directory C:\SYS\.
class BoardFilesTest : public ::testing::Test {
 protected:
  BoardFilesTest() {
    std::filesystem::create_directories(dir_.Join("DOOR"));
    std::filesystem::create_directories(dir_.Join("RA"));
    std::filesystem::create_directories(dir_.Join("SYS"));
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
    WorkingDirectory cwd(dir_.Join("DOOR"));
    std::string host;
    last_error_ = FindBoardFile(Paths(), system, name, host);
    return host;
  }

  testing::ScratchDir dir_;
  std::map<std::string, std::string> env_;
  std::uint16_t last_error_ = 0;
};

TEST_F(BoardFilesTest, TheCurrentDirectoryComesFirstInAnyCase) {
  dir_.Write("DOOR/messages.ra", "x");
  dir_.Write("RA/MESSAGES.RA", "x");
  env_["RA"] = "C:\\RA";
  EXPECT_EQ(Find(kMessagesRaName), dir_.Join("DOOR/messages.ra"));
  EXPECT_EQ(last_error_, 0);
}

TEST_F(BoardFilesTest, ThenTheRaDirectoryWithOrWithoutItsBackslash) {
  dir_.Write("RA/Files.Ra", "x");
  dir_.Write("SYS/FILES.RA", "x");
  for (const char* ra : {"C:\\RA", "C:\\RA\\", "c:\\ra"}) {
    SCOPED_TRACE(ra);
    env_["RA"] = ra;
    EXPECT_EQ(Find(kFilesRaName), dir_.Join("RA/Files.Ra"));
  }
}

TEST_F(BoardFilesTest, ThenTheSystemDirectoryWhetherTheFileExistsOrNot) {
  env_["RA"] = "C:\\RA";  // holds no LIMITS.CTL
  dir_.Write("SYS/limits.ctl", "x");
  EXPECT_EQ(Find(kLimitsCtlName), dir_.Join("SYS/limits.ctl"));

  // Missing everywhere: the system directory's name with the program's
  // spelling, so that opening it reports the file as missing.
  EXPECT_EQ(Find(kLastCallName), dir_.Join("SYS/LASTCALL.BBS"));
  EXPECT_EQ(last_error_, 0);
}

TEST_F(BoardFilesTest, ADirectoryOfTheNameIsNoFileAndAnEmptyOrUnmappedRaIsSkipped) {
  std::filesystem::create_directories(dir_.Join("DOOR/SYSINFO.BBS"));
  dir_.Write("SYS/SYSINFO.BBS", "x");
  for (const char* ra : {"", "Q:\\RA"}) {
    SCOPED_TRACE(ra);
    env_["RA"] = ra;
    EXPECT_EQ(Find(kSysInfoName), dir_.Join("SYS/SYSINFO.BBS"));
  }
}

TEST_F(BoardFilesTest, ASystemDirectoryOnAnUnmappedDriveFails) {
  Find(kMessagesRaName, "Q:\\RA\\");
  EXPECT_EQ(last_error_, kDosBadDrive);
}

}  // namespace
}  // namespace ostrel

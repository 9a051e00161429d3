// Resolving DOS paths against a scratch board whose files carry mixed-case
// names, and finding programs on a PATH.
#include "platform/dos_path.hpp"

#include <gtest/gtest.h>

#include <map>

#include "platform/ascii_case.hpp"
#include "platform/dos_error.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

using test::MakeDir;
using test::MakeFile;
using test::TempDir;
using test::WorkingDirectoryGuard;

// A board on drive C (T/bbs) written partly by Linux tools, and an empty
// drive D (T/work).
class DosPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDir(tmp_ / "bbs/RA/MsgBase");
    MakeFile(tmp_ / "bbs/RA/MsgBase/msginfo.bbs");
    MakeFile(tmp_ / "bbs/RA/MsgBase/MSGHDR.BBS");
    MakeFile(tmp_ / "bbs/RA/Config.Ra");
    MakeFile(tmp_ / "bbs/dup.txt");
    MakeFile(tmp_ / "bbs/DUP.TXT");
    MakeDir(tmp_ / "work");
    MakeDir(tmp_ / "elsewhere");
    env_["OSTREL_DRIVE_C"] = tmp_ / "bbs";
    env_["OSTREL_DRIVE_D"] = tmp_ / "work/";  // a trailing slash is allowed
  }

  DosPaths Paths() const {
    return DosPaths([this](const std::string& name) -> std::optional<std::string> {
      auto it = env_.find(name);
      if (it == env_.end()) return std::nullopt;
      return it->second;
    });
  }

  std::string Host(std::string_view tail) const { return tmp_ / tail; }

  TempDir tmp_;
  std::map<std::string, std::string> env_;
};

TEST_F(DosPathsTest, ResolvesDrivePathsCaseInsensitively) {
  struct Case {
    const char* dos;
    const char* host;  // below the scratch directory
  };
  const Case cases[] = {
      {"C:\\RA\\MSGBASE\\MSGINFO.BBS", "bbs/RA/MsgBase/msginfo.bbs"},
      {"c:/ra/msgbase/msghdr.bbs", "bbs/RA/MsgBase/MSGHDR.BBS"},
      {"C:\\ra/MsgBase\\MSGINFO.BBS", "bbs/RA/MsgBase/msginfo.bbs"},
      {"C:\\RA\\CONFIG.RA", "bbs/RA/Config.Ra"},
      // Missing components keep the program's spelling.
      {"C:\\RA\\MSGBASE\\ECHOMAIL.BBS", "bbs/RA/MsgBase/ECHOMAIL.BBS"},
      {"C:\\RA\\NEWDIR\\X.BBS", "bbs/RA/NEWDIR/X.BBS"},
      // A directory keeps its trailing separator.
      {"C:\\RA\\", "bbs/RA/"},
      {"C:\\RA\\MSGBASE\\", "bbs/RA/MsgBase/"},
      // "." and ".." and doubled separators; ".." stops at the drive's root.
      {"C:\\RA\\.\\MSGBASE\\..\\CONFIG.RA", "bbs/RA/Config.Ra"},
      {"C:\\..\\..\\RA\\CONFIG.RA", "bbs/RA/Config.Ra"},
      {"C:\\RA\\\\CONFIG.RA", "bbs/RA/Config.Ra"},
      // An existing spelling is reused as it is; of several spellings of one
      // name, the same one is always taken.
      {"C:\\dup.txt", "bbs/dup.txt"},
      {"C:\\Dup.Txt", "bbs/DUP.TXT"},
      {"d:\\00012345.678\\BBS.QWK", "work/00012345.678/BBS.QWK"},
  };
  const DosPaths paths = Paths();
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(paths.TryResolve(c.dos, host), 0) << c.dos;
    EXPECT_EQ(host, Host(c.host)) << c.dos;
  }
}

TEST_F(DosPathsTest, DriveRootsAreAbsoluteAndWithoutTrailingSlash) {
  const DosPaths paths = Paths();
  EXPECT_EQ(paths.DriveRoot('c'), Host("bbs"));
  EXPECT_EQ(paths.DriveRoot('D'), Host("work"));
  EXPECT_FALSE(paths.DriveMapped('E'));
  EXPECT_FALSE(paths.DriveMapped('1'));
  env_["OSTREL_DRIVE_F"] = "";  // set but empty: not a mapping
  EXPECT_FALSE(Paths().DriveMapped('F'));
}

TEST_F(DosPathsTest, UnmappedDriveIsBadDrive) {
  const DosPaths paths = Paths();
  std::string host = "untouched";
  EXPECT_EQ(paths.TryResolve("E:\\RA\\CONFIG.RA", host), kDosBadDrive);
  EXPECT_EQ(host, "untouched");
  try {
    (void)paths.Resolve("e:x");
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), kDosBadDrive);
  }
}

TEST_F(DosPathsTest, HostPathsNeedNoDriveAndStillMatchCase) {
  const DosPaths paths = Paths();
  std::string host;
  ASSERT_EQ(paths.TryResolve(Host("bbs/RA/Config.Ra"), host), 0);
  EXPECT_EQ(host, Host("bbs/RA/Config.Ra"));
  ASSERT_EQ(paths.TryResolve(Host("bbs/ra/msgbase/MSGINFO.BBS"), host), 0);
  EXPECT_EQ(host, Host("bbs/RA/MsgBase/msginfo.bbs"));
  // With no drive mapped at all a host path still works.
  const DosPaths bare([](const std::string&) { return std::optional<std::string>(); });
  ASSERT_EQ(bare.TryResolve(Host("bbs/RA/CONFIG.RA"), host), 0);
  EXPECT_EQ(host, Host("bbs/RA/Config.Ra"));
  ASSERT_EQ(bare.TryResolve("/", host), 0);
  EXPECT_EQ(host, "/");
}

TEST_F(DosPathsTest, RelativePathsStartAtTheWorkingDirectory) {
  const DosPaths paths = Paths();
  std::string host;
  {
    WorkingDirectoryGuard cwd(Host("bbs/RA/MsgBase"));
    ASSERT_EQ(paths.TryResolve("MSGINFO.BBS", host), 0);
    EXPECT_EQ(host, Host("bbs/RA/MsgBase/msginfo.bbs"));
    ASSERT_EQ(paths.TryResolve("..\\config.ra", host), 0);
    EXPECT_EQ(host, Host("bbs/RA/Config.Ra"));
    // ".." cannot leave the drive the working directory is on.
    ASSERT_EQ(paths.TryResolve("..\\..\\..\\..\\dup.txt", host), 0);
    EXPECT_EQ(host, Host("bbs/dup.txt"));
    // A leading "\" is the root of the working directory's drive.
    ASSERT_EQ(paths.TryResolve("\\RA\\CONFIG.RA", host), 0);
    EXPECT_EQ(host, Host("bbs/RA/Config.Ra"));
    // "C:NAME" is relative to the working directory when it is on drive C.
    ASSERT_EQ(paths.TryResolve("C:..\\CONFIG.RA", host), 0);
    EXPECT_EQ(host, Host("bbs/RA/Config.Ra"));
  }
  {
    WorkingDirectoryGuard cwd(Host("elsewhere"));
    ASSERT_EQ(paths.TryResolve("OSTREL.ERR", host), 0);
    EXPECT_EQ(host, Host("elsewhere/OSTREL.ERR"));
    // Off every drive: "C:NAME" starts at C's root, "\NAME" at the host root.
    ASSERT_EQ(paths.TryResolve("C:RA\\CONFIG.RA", host), 0);
    EXPECT_EQ(host, Host("bbs/RA/Config.Ra"));
    ASSERT_EQ(paths.TryResolve("\\NOSUCHDIR\\X", host), 0);
    EXPECT_EQ(host, "/NOSUCHDIR/X");
  }
}

TEST_F(DosPathsTest, RemovedWorkingDirectoryFailsOnlyRelativePaths) {
  const DosPaths paths = Paths();
  MakeDir(tmp_ / "gone");
  WorkingDirectoryGuard cwd(Host("gone"));
  std::filesystem::remove(Host("gone"));
  std::string host;
  EXPECT_EQ(paths.TryResolve("OSTREL.ERR", host), kDosPathNotFound);
  EXPECT_EQ(paths.TryResolve("\\RA", host), kDosPathNotFound);
  ASSERT_EQ(paths.TryResolve("C:\\RA\\CONFIG.RA", host), 0);
  EXPECT_EQ(host, Host("bbs/RA/Config.Ra"));
  ASSERT_EQ(paths.TryResolve(Host("bbs/RA"), host), 0);
  EXPECT_EQ(host, Host("bbs/RA"));
}

TEST_F(DosPathsTest, FindEntryNoCasePrefersTheExactSpelling) {
  EXPECT_EQ(FindEntryNoCase(Host("bbs/RA"), "CONFIG.RA"), "Config.Ra");
  EXPECT_EQ(FindEntryNoCase(Host("bbs/RA"), "Config.Ra"), "Config.Ra");
  EXPECT_EQ(FindEntryNoCase(Host("bbs"), "dup.txt"), "dup.txt");
  EXPECT_EQ(FindEntryNoCase(Host("bbs"), "DUP.TXT"), "DUP.TXT");
  EXPECT_EQ(FindEntryNoCase(Host("bbs"), "nothing"), std::nullopt);
  EXPECT_EQ(FindEntryNoCase(Host("no/such/dir"), "x"), std::nullopt);
  EXPECT_EQ(FindEntryNoCase(Host("bbs"), ".."), std::nullopt);
  EXPECT_TRUE(FileExists(Host("bbs/RA/Config.Ra")));
  EXPECT_FALSE(FileExists(Host("bbs/RA")));
  EXPECT_TRUE(DirectoryExists(Host("bbs/RA")));
  EXPECT_FALSE(DirectoryExists(Host("bbs/RA/Config.Ra")));
}

TEST_F(DosPathsTest, FindsExecutableProgramsOnThePath) {
  MakeDir(tmp_ / "bin");
  MakeDir(tmp_ / "bin2");
  MakeFile(tmp_ / "bin/zip", "#!/bin/sh\n", 0755);
  MakeFile(tmp_ / "bin2/Arj", "#!/bin/sh\n", 0755);
  MakeFile(tmp_ / "bin/notexec", "data", 0644);
  MakeDir(tmp_ / "bin/lha");
  MakeFile(tmp_ / "bin2/lha", "#!/bin/sh\n", 0755);
  MakeFile(tmp_ / "bin2/PKZIP.EXE.txt", "#!/bin/sh\n", 0755);
  env_["PATH"] = Host("nonexistent") + ":" + Host("bin") + ":" + Host("bin2");
  const DosPaths paths = Paths();
  struct Case {
    const char* name;
    const char* found;  // below the scratch directory; "" = not found
  };
  const Case cases[] = {
      {"ZIP.EXE", "bin/zip"},      {"zip", "bin/zip"},       {"Zip.Com", "bin/zip"},
      {"ARJ", "bin2/Arj"},         {"arj.bat", "bin2/Arj"},  {"PKZIP.EXE", ""},
      {"ZIP.TXT", ""},             {"NOTEXEC", ""},          {"LHA", "bin2/lha"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string expected = *c.found ? Host(c.found) : std::string();
    EXPECT_EQ(paths.FindProgram(c.name), expected) << c.name;
  }
  // A name with a directory is resolved, not searched for.
  EXPECT_EQ(paths.FindProgram(Host("bin2/ARJ.EXE")), Host("bin2/Arj"));
  env_["OSTREL_DRIVE_X"] = Host("bin");
  EXPECT_EQ(Paths().FindProgram("X:\\ZIP.EXE"), Host("bin/zip"));
  EXPECT_EQ(Paths().FindProgram("X:\\NOTEXEC"), "");
  // An empty PATH entry is the working directory.
  env_["PATH"] = ":/nonexistent";
  WorkingDirectoryGuard cwd(Host("bin"));
  EXPECT_EQ(Paths().FindProgram("ZIP.EXE"), Host("bin/zip"));
}

TEST(DosPathsProcessTest, FindsTheRealZipFromTheProcessPath) {
  if (!FileExists("/usr/bin/zip")) GTEST_SKIP() << "zip is not installed";
  EXPECT_FALSE(DosPaths().FindProgram("ZIP.EXE").empty());
}

TEST(DosPathTextTest, UpperCaseAndTrailingBackslash) {
  EXPECT_EQ(UpperCase("c:\\ra\\Msgbase\x82"), "C:\\RA\\MSGBASE\x82");
  EXPECT_EQ(WithTrailingBackslash("C:\\RA"), "C:\\RA\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\RA\\"), "C:\\RA\\");
  EXPECT_EQ(WithTrailingBackslash("/srv/bbs/"), "/srv/bbs/");
  EXPECT_EQ(WithTrailingBackslash(""), "");
}

}  // namespace
}  // namespace ostrel

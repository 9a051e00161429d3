// DOS command lines for child programs: splitting, DOS wildcards, paths.
#include "door/transfer/dos_command_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/door/transfer_test_dir.hpp"

namespace ostrel {
namespace {

using ::testing::ElementsAre;
using testing::ScratchDrive;

TEST(DosCommandLine, SplitsAtBlanksAndTabs) {
  EXPECT_THAT(SplitCommandLine("  -j  -q\tC:\\W\\A.QWK "), ElementsAre("-j", "-q", "C:\\W\\A.QWK"));
  EXPECT_TRUE(SplitCommandLine("   ").empty());
  EXPECT_TRUE(SplitCommandLine("").empty());
}

TEST(DosCommandLine, MatchesNamesTheDosWay) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "MESSAGES.DAT", true},
      {"*.*", "CONTROL", true},  // no extension
      {"*.*", "news.txt", true},
      {"*", "CONTROL", true},
      {"*", "MESSAGES.DAT", false},  // "*" alone: only names without extension
      {"*.DAT", "messages.dat", true},
      {"*.DAT", "MESSAGES.NDX", false},
      {"?.NDX", "1.NDX", true},
      {"??.NDX", "1.NDX", true},  // `?` at the end of a part matches nothing too
      {"??.NDX", "123.NDX", false},
      {"A?C", "AC", false},  // but not in the middle
      {"A?C", "ABC", true},
      {"M*S.DAT", "MESSAGES.DAT", true},  // what follows `*` in a part is ignored
      {"BLT-1.*", "BLT-1.2", true},
      {"BLT-1.*", "BLT-10.2", false},
      {"*.", "CONTROL", true},
      {"*.", "DOOR.ID", false},
      {"*.?", "BLT-1.2", true},
      {"*.?", "BLT-1.23", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosNameMatches(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

TEST(DosCommandLine, ExpandsWildcardsAndResolvesPaths) {
  ScratchDrive drive;
  drive.MakeDir("Work/sub.dir");
  drive.WriteFile("Work/messages.dat", "m");
  drive.WriteFile("Work/CONTROL.DAT", "c");
  drive.WriteFile("Work/DOOR.ID", "d");
  drive.WriteFile("Work/1.NDX", "1");
  drive.WriteFile("Work/NOEXT", "n");
  const DosPaths paths = drive.Paths();
  const std::string work = drive.Host("Work");

  // Elsewhere than the working directory: full host paths, names sorted,
  // directories left out, the drive's spelling of "WORK" found.
  ChildCommand c = TranslateCommandLine(paths, "-j -q C:\\WORK\\BBS.QWK C:\\WORK\\*.*", "");
  EXPECT_THAT(c.arguments, ElementsAre("-j", "-q", work + "/BBS.QWK", work + "/1.NDX",
                                       work + "/CONTROL.DAT", work + "/DOOR.ID", work + "/NOEXT",
                                       work + "/messages.dat"));
  EXPECT_EQ(c.working_dir, "");

  // In the working directory: bare names. The archive itself, left from
  // an earlier run, is not packed into the new one.
  drive.WriteFile("Work/BBS.QWK", "old packet");
  c = TranslateCommandLine(paths, "a C:\\WORK\\BBS.QWK C:\\WORK\\*.*", work);
  EXPECT_THAT(c.arguments,
              ElementsAre("a", "BBS.QWK", "1.NDX", "CONTROL.DAT", "DOOR.ID", "NOEXT", "messages.dat"));
  EXPECT_EQ(c.working_dir, work);

  // No match: the resolved pattern stays; a word that is no DOS path and a
  // path on an unmapped drive are passed as they are.
  c = TranslateCommandLine(paths, "-x C:\\WORK\\*.ZZZ Q:\\A.REP *.* /tmp/x", "");
  EXPECT_THAT(c.arguments, ElementsAre("-x", work + "/*.ZZZ", "Q:\\A.REP", "*.*", "/tmp/x"));
}

TEST(DosCommandLine, TrailingDirectoryBecomesTheWorkingDirectory) {
  ScratchDrive drive;
  drive.MakeDir("WORK");
  drive.MakeDir("MAIL");
  drive.WriteFile("MAIL/BBS.REP", "r");
  drive.WriteFile("WORK/-odd", "r");
  const DosPaths paths = drive.Paths();

  ChildCommand c = TranslateCommandLine(paths, "-o -j -qq C:\\MAIL\\BBS.REP C:\\WORK\\", "/");
  EXPECT_THAT(c.arguments, ElementsAre("-o", "-j", "-qq", drive.Host("MAIL") + "/BBS.REP"));
  EXPECT_EQ(c.working_dir, drive.Host("WORK"));

  // Only the last word; an earlier one is an argument like any other. A
  // name in the working directory that looks like an option is kept a name.
  c = TranslateCommandLine(paths, "C:\\WORK\\ C:\\WORK\\*.*", drive.Host("WORK"));
  EXPECT_THAT(c.arguments, ElementsAre(drive.Host("WORK") + "/", "./-odd"));
}

}  // namespace
}  // namespace ostrel

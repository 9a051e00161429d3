// The configuration editor's checks on leaving a field.
#include "confedit/entry_checks.hpp"

#include <gtest/gtest.h>

#include "tests/confedit/confedit_fixture.hpp"

namespace ostrel {
namespace {

using test::MakeDir;
using test::MakeFile;
using test::PathsWith;
using test::TempDir;

// One row of the directory and drive checks: the text typed into the field, the value the check
// leaves in it, and the error it shows, where an empty error means the field passes.
struct PathCase {
  const char* typed;
  const char* stored;
  const char* error;
};

// The backslash is appended before the drive letter is checked, so even a refused entry is stored
// with it: "" becomes "\" and still fails, and "C:" becomes "C:\" and passes.
TEST(DirectoryPathCheck, AddsBackslashAndWantsDriveLetter) {
  // "C:\" is 3 characters, so 37 more make 40, the field's full length.
  const std::string forty = "C:\\" + std::string(37, 'A');
  const PathCase cases[] = {
      {"C:\\RA", "C:\\RA\\", ""},
      {"C:\\RA\\", "C:\\RA\\", ""},
      {"C:", "C:\\", ""},
      {"\\RA", "\\RA\\", "Please include the DRIVE Letter in the path"},
      {"", "\\", "Please include the DRIVE Letter in the path"},
      {"RA\\", "RA\\", "Please include the DRIVE Letter in the path"},
  };
  for (const PathCase& c : cases) {
    CheckOutcome out = CheckDirectoryPath(c.typed);
    EXPECT_EQ(out.value, c.stored) << c.typed;
    EXPECT_EQ(out.error, c.error) << c.typed;
  }
  // 39 characters leave room for the "\"; 40 do not, and are refused rather
  // than stored without it.
  EXPECT_EQ(CheckDirectoryPath(forty.substr(0, 39)).value, forty.substr(0, 39) + "\\");
  // At 40 characters there is no room for the backslash, so the value is left exactly as typed and
  // kPathTooLongText is the error.
  CheckOutcome full = CheckDirectoryPath(forty);
  EXPECT_EQ(full.value, forty);
  EXPECT_EQ(full.error, kPathTooLongText);
  // A 40-character path that already ends in "\" needs nothing appended and passes, so the length
  // limit refuses only an append.
  EXPECT_TRUE(CheckDirectoryPath(forty.substr(0, 39) + "\\").Passed());
}

// The path is mended as in the directory check, then CONFIG.RA is looked for in it through the
// drive mapping; the second argument, true for ESC, skips only the lookup.
TEST(RaSystemPathCheck, WantsConfigRaUnlessLeftByEscape) {
  TempDir dir;
  MakeDir(dir / "ra");
  // The file is lower case on disk and the typed path upper case, so the lookup must ignore case.
  MakeFile(dir / "ra/config.ra", "x");  // any case on disk
  MakeDir(dir / "empty");
  // Only drive C: is mapped, onto the scratch directory, so any D: path cannot be found.
  const DosPaths paths = PathsWith({{"OSTREL_DRIVE_C", dir.Path()}});

  CheckOutcome found = CheckRaSystemPath("C:\\RA", false, paths);
  EXPECT_TRUE(found.Passed());
  EXPECT_EQ(found.value, "C:\\RA\\");

  // A failed lookup still leaves the mended value with its backslash, and the error names the full
  // upper-case file path.
  CheckOutcome missing = CheckRaSystemPath("C:\\EMPTY", false, paths);
  EXPECT_EQ(missing.value, "C:\\EMPTY\\");
  EXPECT_EQ(missing.error, "C:\\EMPTY\\CONFIG.RA was not found - Try again");
  EXPECT_TRUE(CheckRaSystemPath("C:\\EMPTY", true, paths).Passed());

  // An unmapped drive has no CONFIG.RA either.
  EXPECT_EQ(CheckRaSystemPath("D:\\RA\\", false, paths).error,
            "D:\\RA\\CONFIG.RA was not found - Try again");
  // The drive letter is wanted even when the field is left by ESC.
  EXPECT_EQ(CheckRaSystemPath("RA", true, paths).error, kNeedDriveLetterText);
}

TEST(WorkDriveCheck, MendsOrChecksTheDrive) {
  TempDir dir;
  const DosPaths paths = PathsWith({{"OSTREL_DRIVE_C", dir.Path()}});
  // The drive is checked against the mapping only when two characters are typed and the second is
  // ":"; "D" and "DX" are mended to "D:" and pass although D: is unmapped, while "1:" fails as no
  // letter.
  const PathCase cases[] = {
      {"D", "D:", ""},    // one character: ":" added, no drive check
      {"DX", "D:", ""},   // second character replaced, no drive check
      {"C:", "C:", ""},   // mapped
      {"D:", "D:", "Please enter a valid Drive Letter"},
      {"1:", "1:", "Please enter a valid Drive Letter"},
      {"", "", "Please enter a valid Drive Letter"},
  };
  for (const PathCase& c : cases) {
    CheckOutcome out = CheckWorkDrive(c.typed, paths);
    EXPECT_EQ(out.value, c.stored) << c.typed;
    EXPECT_EQ(out.error, c.error) << c.typed;
  }
}

TEST(ScreenPathCheck, CutsExtensionWantsDriveAndUpperCases) {
  struct Case {
    const char* typed;
    bool empty_allowed;
    bool escape;
    const char* stored;
    bool passes;
  };
  // Extensions are cut as four characters from the first ".": "NEWS.ANSI" loses ".ANS" and keeps
  // "I", and "C:\A.B\C.D" loses ".B\C". Upper-casing happens whether or not the drive check
  // passes.
  const Case cases[] = {
      {"c:\\ra\\txt\\welcome.ans", false, false, "C:\\RA\\TXT\\WELCOME", true},
      {"C:\\BLT\\NEWS.ANSI", true, false, "C:\\BLT\\NEWSI", true},  // four characters go
      {"C:\\A.B\\C.D", true, false, "C:\\A.D", true},  // four characters from the first "."
      {"", true, false, "", true},                                  // no bulletin
      {"", false, false, "", false},                                // a screen is wanted
      {"\\welcome", false, false, "\\WELCOME", false},               // upper case even so
      {"\\welcome", false, true, "\\WELCOME", true},                 // ESC skips the check
  };
  for (const Case& c : cases) {
    CheckOutcome out = CheckScreenPath(c.typed, c.empty_allowed, c.escape);
    EXPECT_EQ(out.value, c.stored) << c.typed;
    EXPECT_EQ(out.Passed(), c.passes) << c.typed;
    // Only failing rows are checked for their text; the one failure a screen path can give is the
    // missing drive letter.
    if (!c.passes) {
      EXPECT_EQ(out.error, kNeedDriveLetterText);
    }
  }
}

// Programs are looked for in the process's working directory, in the directory handed to
// ProgramSearch, and in every directory on the mapped PATH.
TEST(ProgramSearchCheck, LooksInWorkingDirectoryEditorDirectoryAndPath) {
  TempDir dir;
  MakeDir(dir / "cwd");
  MakeDir(dir / "editor");
  MakeDir(dir / "bin");
  // The files are made executable (0755) so that they count as programs.
  MakeFile(dir / "cwd/here.exe", "#!/bin/sh\n", 0755);
  MakeFile(dir / "editor/beside", "#!/bin/sh\n", 0755);
  MakeFile(dir / "bin/zip", "#!/bin/sh\n", 0755);
  test::WorkingDirectoryGuard in_cwd(dir / "cwd");
  const DosPaths paths = PathsWith({{"PATH", dir / "bin"}});
  const ProgramSearch search(paths, dir / "editor");

  // Names match whatever their case, and a ".EXE" typed in the field also matches a file on disk
  // that has no extension: "BESIDE.EXE" finds "beside", and "ZIP" and "ZIP.EXE" both find "zip".
  for (const char* name : {"HERE.EXE", "BESIDE.EXE", "ZIP.EXE", "ZIP"}) {
    EXPECT_TRUE(search.Found(name)) << name;
  }
  EXPECT_FALSE(search.Found("PKZIP.EXE"));
  EXPECT_FALSE(search.Found(""));
  EXPECT_EQ(search.Check("PKZIP.EXE").error,
            "PKZIP.EXE was not found on your DOS path - Try again");
  // An empty name is refused with the same message, which then begins with a space.
  EXPECT_EQ(search.Check("").error, " was not found on your DOS path - Try again");
  // With no editor directory given, "beside" cannot be found, since it lies only in that
  // directory.
  EXPECT_FALSE(ProgramSearch(paths, "").Found("BESIDE.EXE"));
}

}  // namespace
}  // namespace ostrel

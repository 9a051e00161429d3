// The configuration editor run end to end on the screen model with scripted
// keys: the file it creates, what it saves or leaves alone, and every check
// and window on the way.
#include <gtest/gtest.h>

#include "tests/confedit/editor_harness.hpp"

namespace ostrel {
namespace {

using test::ByteVec;
using test::BytesOf;
using test::EditorHarness;
using test::ValidConfig;

constexpr KeyCode kEsc = KeyCode::kEscape;
constexpr KeyCode kTab = KeyCode::kTab;
constexpr KeyCode kEnter = KeyCode::kEnter;

// Copies the first DoorConfig::kSize bytes of a saved file into a record. A shorter file fails the
// size check, but what it holds is still copied, and the rest of the record stays as a fresh
// DoorConfig holds it.
DoorConfig ConfigOf(const ByteVec& bytes) {
  DoorConfig config;
  EXPECT_GE(bytes.size(), DoorConfig::kSize);
  std::copy_n(bytes.begin(), std::min(bytes.size(), DoorConfig::kSize), config.bytes.begin());
  return config;
}

// ESC opens Exit Options, where "S" saves and exits and "E" exits without saving. Since no
// OSTREL.CFG exists, the editor creates it empty at start-up. It stays 0 bytes unless Save writes
// the defaults built from the fixture's MESSAGES.RA.
TEST(EditorApp, NewFileHoldsDefaultsOnlyAfterSaveAndExit) {
  for (const char* choice : {"S", "E"}) {
    EditorHarness h;
    h.Keys().Press(kEsc).Type(choice);
    EXPECT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Keys().Left(), 0u);
    if (std::string(choice) == "E") {
      EXPECT_EQ(h.ConfigBytes().size(), 0u);  // created empty, never written
      continue;
    }
    const DoorConfig expected = DoorConfig::Defaults(test::FixtureBoardNames());
    EXPECT_EQ(h.ConfigBytes(), BytesOf(expected));
    // Short names are the first 10 characters of each board name: "Board number 1" gives "Board
    // numb", and unused board 7 gives an empty name.
    EXPECT_EQ(expected.ConfShortName(1), "Board numb");
    EXPECT_EQ(expected.ConfShortName(7), "");
    EXPECT_EQ(expected.ConfShortName(200), "Last Board");
    // Exit Options is counted on only one key read, so the save succeeded at the first try.
    EXPECT_EQ(h.Keys().TimesShown(" Exit Options "), 1);
  }
}

// A 100-byte file is too short for the record, so it is handled as new. It is emptied at start-up
// and, on Save, gets the defaults plus the typed sysop name.
TEST(EditorApp, ShortFileIsReplacedBySaveAndEmptiedByExitNoSave) {
  for (const char* choice : {"S", "E"}) {
    EditorHarness h;
    test::MakeFile(h.ConfigPath(), std::string(100, 'q'));
    // The cursor starts on the first field, the sysop's name, so the typed text goes there.
    h.Keys().Type("john doe-smith").Press(kEsc).Type(choice);
    EXPECT_EQ(h.Run(), 0);
    if (std::string(choice) == "E") {
      EXPECT_EQ(h.ConfigBytes().size(), 0u);
      continue;
    }
    DoorConfig expected = DoorConfig::Defaults(test::FixtureBoardNames());
    expected.SetSysopName("john Doe-Smith");  // "x": upper case after a blank or hyphen
    EXPECT_EQ(h.ConfigBytes(), BytesOf(expected));
  }
}

// The original file carries version "3.0", a reserved area and five bytes past the record. Exit No
// Save leaves every byte as it was. Save rewrites only the record, with the typed fields (the QWK
// id in upper case) and version "3.1", and keeps the tail.
TEST(EditorApp, ExistingFileIsLeftAloneOrOnlyItsRecordRewritten) {
  DoorConfig original = ValidConfig();
  original.SetVersion("3.0");
  original.SetReserved({9, 8, 7, 6});
  ByteVec file = BytesOf(original);
  const ByteVec tail{1, 2, 3, 4, 5};
  file.insert(file.end(), tail.begin(), tail.end());

  for (const char* choice : {"S", "E"}) {
    EditorHarness h;
    test::WriteBytes(h.ConfigPath(), file);
    // Tab moves from the sysop's name to the QWK BBS id field.
    h.Keys().Type("New Sysop").Press(kTab).Type("qwkbbs").Press(kEsc).Type(choice);
    EXPECT_EQ(h.Run(), 0);
    if (std::string(choice) == "E") {
      EXPECT_EQ(h.ConfigBytes(), file);
      continue;
    }
    DoorConfig edited = original;
    edited.SetSysopName("New Sysop");
    edited.SetQwkBbsId("QWKBBS");
    edited.SetVersion("3.1");
    ByteVec expected = BytesOf(edited);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(h.ConfigBytes(), expected);
  }
}

// Each write to /dev/full fails, so the save shows an error and waits for a key, then returns to
// the main screen instead of exiting. The second ESC opens Exit Options again, and "E" leaves.
TEST(EditorApp, FailedSaveIsReportedAndTheEditorStays) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EditorHarness h;
  std::filesystem::create_symlink("/dev/full", h.ConfigPath());  // every write fails
  h.Keys().Press(kEsc).Type("S").Type(" ").Press(kEsc).Type("E");
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(h.Keys().TimesShown("ERROR: Unable to write OSTREL.CFG (DOS error 101)"), 1);
  // Exit Options is counted on two key reads, the "S" whose save fails and the final "E", so the
  // error window replaces it on screen.
  EXPECT_EQ(h.Keys().TimesShown(" Exit Options "), 2);
}

TEST(EditorApp, CancelReturnsToTheMainScreen) {
  EditorHarness h;
  test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
  // ESC, Cancel; the done command, ESC in the dialog; ESC, Exit No Save.
  h.Keys().Press(kEsc).Type("c").Press(KeyCode::kCtrlEnter).Press(kEsc);
  h.Keys().Type("Other").Press(kEsc).Type("e");
  EXPECT_EQ(h.Run(), 0);
  // Exit Options is reached three times: by ESC, by Ctrl+Enter and by the last ESC. The typed
  // "Other" is then dropped by Exit No Save, so the file is unchanged.
  EXPECT_EQ(h.Keys().TimesShown(" Exit Options "), 3);
  EXPECT_EQ(h.ConfigBytes(), BytesOf(ValidConfig()));
}

// Each case tabs to a field, types into it and leaves by Tab or ESC. A failed check shows the
// error window with "Press Any Key" and keeps the cursor on the field, so `then` replaces the
// entry and Tab passes. ESC skips the check on field 2 but not on field 3. Paths are stored upper
// case with a trailing backslash; the work drive keeps only the first letter and adds a colon
// ("d5" gives "D:").
TEST(EditorApp, MainScreenChecksShowTheErrorWindowAndStayOnTheField) {
  struct Case {
    int field;
    const char* typed;
    KeyCode leave;
    const char* error;
    const char* then;  // typed after the error window (and Tab); nullptr: leave it
    std::size_t offset;
    std::size_t capacity;
    const char* stored;
  };
  using C = DoorConfig;
  const Case cases[] = {
      {2, "C:\\NOPE", kTab, "C:\\NOPE\\CONFIG.RA was not found - Try again", "c:\\ra",
       C::kRaSystemPath, 40, "C:\\RA\\"},
      {2, "\\RA", kTab, "Please include the DRIVE Letter in the path", "C:\\RA\\",
       C::kRaSystemPath, 40, "C:\\RA\\"},
      {2, "C:\\NOPE", kEsc, "", nullptr, C::kRaSystemPath, 40, "C:\\NOPE\\"},
      {3, "\\RA", kEsc, "Please include the DRIVE Letter in the path", "C:\\BBS",
       C::kExitInfoPath, 40, "C:\\BBS\\"},
      {4, "", kTab, "Please include the DRIVE Letter in the path", "C:\\USERS",
       C::kUserFilePath, 40, "C:\\USERS\\"},
      {5, "mail", kTab, "Please include the DRIVE Letter in the path", "C:\\MAIL",
       C::kLocalMailPath, 40, "C:\\MAIL\\"},
      {6, "q:", kTab, "Please enter a valid Drive Letter", "c:", C::kWorkDrive, 2, "C:"},
      {6, "d", kTab, "", nullptr, C::kWorkDrive, 2, "D:"},
      {6, "d5", kTab, "", nullptr, C::kWorkDrive, 2, "D:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EditorHarness h;
    test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
    // Fields count from 0 at the sysop's name, so two Tabs reach the RA system path and six the
    // work drive.
    h.Keys().Press(kTab, c.field);
    if (*c.typed == '\0') {
      // An empty entry is made by going to the start and deleting 40 characters, the capacity of
      // the path fields.
      h.Keys().Press(KeyCode::kHome).Press(KeyCode::kDelete, 40);
    } else {
      h.Keys().Type(c.typed);
    }
    h.Keys().Press(c.leave);
    if (*c.error != '\0') {
      h.Keys().Type(" ");  // Press Any Key
      h.Keys().Type(c.then).Press(kTab);
    }
    // After Tab, or after an error, the editor is still on the main screen, so ESC is needed to
    // reach Exit Options; a clean ESC has already opened it.
    if (c.leave == kTab || *c.error != '\0') h.Keys().Press(kEsc);
    h.Keys().Type("S");
    EXPECT_EQ(h.Run(), 0);
    if (*c.error != '\0') {
      EXPECT_GE(h.Keys().TimesShown(c.error), 1);
      EXPECT_GE(h.Keys().TimesShown("Press Any Key"), 1);
    } else {
      EXPECT_EQ(h.Keys().TimesShown("Press Any Key"), 0);
    }
    const DoorConfig saved = ConfigOf(h.ConfigBytes());
    EXPECT_EQ(GetCounted(saved.span(), c.offset, c.capacity), c.stored);
  }
}

// Field 8 is given 40000, which is out of range. The entry error line is shown on row 1 while the
// clock sleeps 2000 ms, and the cursor stays, so the 32000 typed next replaces it and is saved.
TEST(EditorApp, NumberOutOfRangeShowsTheEntryErrorLineForTwoSeconds) {
  EditorHarness h;
  test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
  h.Keys().Press(kTab, 8).Type("40000").Press(kTab).Type("32000").Press(kTab);
  h.Keys().Press(kEsc).Type("S");
  EXPECT_EQ(h.Run(), 0);
  // Only one sleep happens in the whole run, so the error line is the only timed message.
  ASSERT_EQ(h.Clock().Slept().size(), 1u);
  EXPECT_EQ(h.Clock().Slept()[0].ms, 2000);
  EXPECT_EQ(h.Clock().Slept()[0].row_one.rfind("ERROR: 21  Entry must be from 0 to 32000", 0), 0u)
      << h.Clock().Slept()[0].row_one;
  EXPECT_EQ(ConfigOf(h.ConfigBytes()).MaxMsgsLocal(), 32000);
}

// Seen()[k] is the screen before the k-th key read. Screens 0 to 7 show the main screen after 0 to
// 7 Tabs, so screen 6 has the work drive's help and screen 7 the next field's help; screen 8 comes
// after ESC.
TEST(EditorApp, HelpLineFollowsTheField) {
  EditorHarness h;
  test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
  h.Keys().Press(kTab, 7).Press(kEsc).Type("E");
  EXPECT_EQ(h.Run(), 0);
  const auto& seen = h.Keys().Seen();
  ASSERT_GE(seen.size(), 9u);
  // Each kept screen is rows of 80 characters, each followed by a newline, so row r starts at (r -
  // 1) * 81.
  auto row = [&](std::size_t screen, int r) {
    return seen[screen].substr(static_cast<std::size_t>(r - 1) * 81, 80);
  };
  EXPECT_NE(row(0, 15).find("Sysop's Name"), std::string::npos);
  EXPECT_NE(row(6, 15).find("Work Drive for Mail Packet Processing"), std::string::npos);
  EXPECT_NE(row(7, 14).find("Conference numbers you wish to force into the users' selection"),
            std::string::npos);
  // The help row under the Work Drive field leaves that field in view.
  EXPECT_NE(row(7, 13).find("          Work Drive C:"), std::string::npos);
  EXPECT_NE(row(0, 2).find(" Ostrel Configuration 1.5 "), std::string::npos);
  // The ESC hint starts at the third column of row 2, index 2 in the row's text.
  EXPECT_EQ(row(0, 2).find(" ESC=Exit "), 2u);
}

}  // namespace
}  // namespace ostrel

// The configuration editor's sub-windows run end to end on the screen model
// with scripted keys: compression methods, protocols, toggles and the board
// toggles, screens and bulletins, and the MESSAGES.RA notice.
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
constexpr KeyCode kUp = KeyCode::kUp;
constexpr KeyCode kPageDown = KeyCode::kPageDown;

// Reads the saved file as exactly one record. These tests start from a file of kSize bytes, so any
// other size fails the check.
DoorConfig SavedConfig(const EditorHarness& h) {
  const ByteVec bytes = h.ConfigBytes();
  DoorConfig config;
  EXPECT_EQ(bytes.size(), DoorConfig::kSize);
  std::copy_n(bytes.begin(), std::min(bytes.size(), DoorConfig::kSize), config.bytes.begin());
  return config;
}

// Keys that reach a nested field of the main screen from the first field:
// PgDn goes to the last field (Define Screens), Up goes back from there.
void OpenSubWindow(EditorHarness& h, int ups) {
  h.Keys().Press(kPageDown).Press(kUp, ups).Press(kEnter);
}
// Up presses from Define Screens to each sub-window's field: 0 for Define Screens itself, 1 for
// protocols, 2 for compression methods and 3 for toggles.
constexpr int kToggles = 3, kCompression = 2, kProtocols = 1, kScreens = 0;

// Method 2 starts with its own name and options. F1 in the window replaces all three methods with
// DefaultPacker and leaves the rest of the record as it was; no "Press Any Key" means no check
// failed.
TEST(CompressionWindow, F1LoadsAllThreeDefaultMethods) {
  EditorHarness h;
  DoorConfig start = ValidConfig();
  PackerDef own = start.Packer(2);
  own.SetName("Own Packer");
  own.SetPackOptions("-own");
  start.SetPacker(2, own);
  test::WriteBytes(h.ConfigPath(), BytesOf(start));
  OpenSubWindow(h, kCompression);
  h.Keys().Press(KeyCode::kF1).Press(kEsc);  // window
  h.Keys().Press(kEsc).Type("S");            // main screen, Exit Options
  EXPECT_EQ(h.Run(), 0);
  DoorConfig expected = start;
  for (int m = 1; m <= 3; ++m) expected.SetPacker(m, DoorConfig::DefaultPacker(m));
  EXPECT_EQ(SavedConfig(h), expected);
  EXPECT_GE(h.Keys().TimesShown(" ESC=Return to Main Window        F1=Use Defaults "), 1);
  EXPECT_EQ(h.Keys().TimesShown("Press Any Key"), 0);
}

// F1 on method 1's compression program field loads all three default methods, then checks that
// field's default program against PATH. After the refusal the cursor stays there, so "zip"
// replaces only that one program.
TEST(CompressionWindow, F1OnAProgramFieldChecksTheDefaultProgram) {
  EditorHarness h;
  test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
  OpenSubWindow(h, kCompression);
  h.Keys().Press(kTab).Press(KeyCode::kF1).Type(" ");  // PKZIP.EXE is not on PATH
  h.Keys().Type("zip").Press(kTab).Press(kEsc);        // back on that field
  h.Keys().Press(kEsc).Type("S");
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(h.Keys().TimesShown("PKZIP.EXE was not found on your DOS path - Try again"), 1);
  DoorConfig expected = ValidConfig();
  for (int m = 1; m <= 3; ++m) expected.SetPacker(m, DoorConfig::DefaultPacker(m));
  PackerDef first = expected.Packer(1);
  first.SetPackProgram("ZIP");
  expected.SetPacker(1, first);
  EXPECT_EQ(SavedConfig(h), expected);
}

// "nope.exe" is refused, while "zip.exe" passes with only bin/zip on PATH and is saved upper case.
// An empty program name is also refused on Tab.
TEST(CompressionWindow, ProgramNamesMustBeFoundUnlessLeftByEscape) {
  EditorHarness h;
  test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
  OpenSubWindow(h, kCompression);
  // Method 1's compression program: not found, then found on PATH.
  h.Keys().Press(kTab).Type("nope.exe").Press(kTab).Type(" ").Type("zip.exe").Press(kTab);
  // Method 3's compression program (field 11) emptied: Tab is refused, ESC
  // leaves it empty.
  h.Keys().Press(kTab, 9).Press(KeyCode::kHome).Press(KeyCode::kDelete, 12).Press(kTab);
  // The space closes the error for the empty name. ESC then leaves the field empty without a
  // check, and method 3's decompression program keeps "ZIP".
  h.Keys().Type(" ").Press(kEsc);
  h.Keys().Press(kEsc).Type("S");
  EXPECT_EQ(h.Run(), 0);
  EXPECT_GE(h.Keys().TimesShown("NOPE.EXE was not found on your DOS path - Try again"), 1);
  // An empty name gets the same message, with nothing where the name goes.
  EXPECT_GE(h.Keys().TimesShown("  was not found on your DOS path - Try again"), 1);
  const DoorConfig saved = SavedConfig(h);
  EXPECT_EQ(saved.Packer(1).PackProgram(), "ZIP.EXE");
  EXPECT_EQ(saved.Packer(3).PackProgram(), "");
  EXPECT_EQ(saved.Packer(3).UnpackProgram(), "ZIP");
}

// All four external protocols start empty, so the saved record shows that F1 filled each one with
// DefaultProtocol. Zmodem is the only built-in switch changed.
TEST(ProtocolWindows, BuiltInSwitchesAndExternalDefaults) {
  EditorHarness h;
  DoorConfig start = ValidConfig();
  for (int p = 1; p <= 4; ++p) start.SetExtProtocol(p, ProtocolDef{});
  test::WriteBytes(h.ConfigPath(), BytesOf(start));
  OpenSubWindow(h, kProtocols);
  // Selector field 1: built-in window; Zmodem (field 2) on.
  h.Keys().Press(kEnter).Press(kTab, 2).Type("Y").Press(kEsc);
  // Selector field 2: external window, F1.
  h.Keys().Press(kTab).Press(kEnter).Press(KeyCode::kF1).Press(kEsc);
  h.Keys().Press(kEsc);             // selector
  h.Keys().Press(kEsc).Type("S");  // main screen
  EXPECT_EQ(h.Run(), 0);
  DoorConfig expected = start;
  expected.SetEnableZmodem(true);
  for (int p = 1; p <= 4; ++p) expected.SetExtProtocol(p, DoorConfig::DefaultProtocol(p));
  EXPECT_EQ(SavedConfig(h), expected);
  EXPECT_GE(h.Keys().TimesShown("Press ENTER to configure Internal Protocols"), 1);
  EXPECT_GE(h.Keys().TimesShown(" ESC=Return to Main Window     F1=Use Defaults (DSZ) "), 1);
}

TEST(ProtocolWindows, ExternalProgramNameIsChecked) {
  EditorHarness h;
  test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
  OpenSubWindow(h, kProtocols);
  h.Keys().Press(kTab).Press(kEnter);                     // external window
  h.Keys().Press(kTab).Press(kTab);                       // DSZ.COM is not on PATH
  h.Keys().Type(" ").Type("zip").Press(kTab).Press(kEsc);  // fixed
  // The first ESC leaves the protocol selector, and the second opens Exit Options from the main
  // screen.
  h.Keys().Press(kEsc).Press(kEsc).Type("S");
  EXPECT_EQ(h.Run(), 0);
  EXPECT_GE(h.Keys().TimesShown("DSZ.COM was not found on your DOS path - Try again"), 1);
  // Only the program of external protocol 1 changes, and the typed "zip" is stored upper case.
  EXPECT_EQ(SavedConfig(h).ExtProtocol(1).Program(), "ZIP");
}

// The toggles window opens on the switch stored as EnableFiles. The field six Tabs later is the
// tear-line name switch, and the one after it takes the new-user subtraction, here 250.
TEST(TogglesWindow, FlagsAndNewUserSubtraction) {
  EditorHarness h;
  test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
  OpenSubWindow(h, kToggles);
  h.Keys().Type("Y").Press(kTab, 6).Type("Y").Press(kTab).Type("250").Press(kEsc);
  h.Keys().Press(kEsc).Type("S");
  EXPECT_EQ(h.Run(), 0);
  DoorConfig expected = ValidConfig();
  expected.SetEnableFiles(true);
  expected.SetTearLineName(true);
  expected.SetNewUserSubtract(250);
  EXPECT_EQ(SavedConfig(h), expected);
}

// PgDn in the toggles window reaches its last field, whose Enter opens the board pick list, and
// End picks board 200. Its three filter switches are set to N and its short name is typed. The
// saved record differs from the start only in board 200's entries, and the pick list shows the
// MESSAGES.RA names with board 7 as "[NotUsed]".
TEST(BoardToggles, Board200ChangesOnlyBoard200) {
  EditorHarness h;
  test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
  OpenSubWindow(h, kToggles);
  h.Keys().Press(kPageDown).Press(kEnter);          // Board Toggles
  h.Keys().Press(KeyCode::kEnd).Press(kEnter);      // board 200
  h.Keys().Type("N").Press(kTab).Type("N").Press(kTab).Type("N").Press(kTab);
  h.Keys().Type("Final Conf").Press(kEsc);          // board window
  h.Keys().Press(kEsc);                             // pick list: ends the toggles too
  h.Keys().Press(kEsc).Type("S");
  EXPECT_EQ(h.Run(), 0);
  DoorConfig expected = ValidConfig();
  expected.SetLoBitFilter(200, false);
  expected.SetHiBitFilter(200, false);
  expected.SetStripTaglines(200, false);
  expected.SetConfShortName(200, "Final Conf");
  EXPECT_EQ(SavedConfig(h), expected);
  EXPECT_GE(h.Keys().TimesShown(" Pick Board "), 1);
  EXPECT_GE(h.Keys().TimesShown("Last Board"), 1);
  EXPECT_GE(h.Keys().TimesShown("[NotUsed]"), 1);  // board 7
}

// Opening the board toggles needs CONFIG.RA under the record's RA system path and MESSAGES.RA.
// Each unreadable file gives an error showing its DOS path, and in the first two cases the pick
// list never appears.
TEST(BoardToggles, UnreadableBoardFilesAreNamed) {
  {
    EditorHarness h;
    DoorConfig start = ValidConfig();
    start.SetRaSystemPath("C:\\NONE\\");
    test::WriteBytes(h.ConfigPath(), BytesOf(start));
    OpenSubWindow(h, kToggles);
    h.Keys().Press(kPageDown).Press(kEnter).Type(" ");
    h.Keys().Press(kEsc).Type("E");
    EXPECT_EQ(h.Run(), 0);
    EXPECT_GE(h.Keys().TimesShown("ERROR: Unable to open C:\\NONE\\CONFIG.RA"), 1);
    EXPECT_EQ(h.Keys().TimesShown(" Pick Board "), 0);
  }
  {
    // MESSAGES.RA gone after start-up.
    EditorHarness h;
    test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
    OpenSubWindow(h, kToggles);
    // The action runs just before the editor reads the Enter. Start-up has already found
    // MESSAGES.RA by then, so only the board toggles see it missing.
    h.Keys().Press(kPageDown).Then([&h] {
      std::filesystem::remove(h.Dir() / "c/RA/MESSAGES.RA");
    });
    h.Keys().Press(kEnter).Type(" ");
    h.Keys().Press(kEsc).Type("E");
    EXPECT_EQ(h.Run(), 0);
    EXPECT_GE(h.Keys().TimesShown("ERROR: Unable to open C:\\RA\\MESSAGES.RA"), 1);
    EXPECT_EQ(h.Keys().TimesShown(" Pick Board "), 0);
  }
  {
    // A CONFIG.RA shorter than its record cannot be read either.
    EditorHarness h;
    // CONFIG.RA is at the expected path but holds only 5 bytes.
    test::MakeFile(h.Dir() / "c/RA/CONFIG.RA", "short");
    test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
    OpenSubWindow(h, kToggles);
    h.Keys().Press(kPageDown).Press(kEnter).Type(" ");
    h.Keys().Press(kEsc).Type("E");
    EXPECT_EQ(h.Run(), 0);
    EXPECT_GE(h.Keys().TimesShown("ERROR: Unable to open C:\\RA\\CONFIG.RA"), 1);
  }
}

// Entries are stored upper case without their extension, so "c:\ra\txt\welcome.ans" is saved as
// "C:\RA\TXT\WELCOME". The goodbye screen is only tabbed past and keeps its value from the file.
TEST(ScreensWindow, ExtensionsCutDriveWantedUpperCase) {
  EditorHarness h;
  DoorConfig start = ValidConfig();
  start.SetGoodbyeScreen("C:\\TXT\\BYE");
  test::WriteBytes(h.ConfigPath(), BytesOf(start));
  OpenSubWindow(h, kScreens);
  h.Keys().Type("c:\\ra\\txt\\welcome.ans").Press(kTab);      // welcome
  h.Keys().Type("news").Press(kTab).Type(" ");                 // refused: no drive
  h.Keys().Type("c:\\txt\\news").Press(kTab);                  // news
  h.Keys().Press(kTab);                                        // goodbye kept
  h.Keys().Type("c:\\blt\\news.ansi").Press(kTab);             // bulletin 1
  h.Keys().Press(kTab);                                        // bulletin 2 empty: passes
  h.Keys().Type("x").Press(kEsc);                              // bulletin 3: ESC skips
  h.Keys().Press(kEsc).Type("S");
  EXPECT_EQ(h.Run(), 0);
  const DoorConfig saved = SavedConfig(h);
  EXPECT_EQ(saved.WelcomeScreen(), "C:\\RA\\TXT\\WELCOME");
  EXPECT_EQ(saved.NewsScreen(), "C:\\TXT\\NEWS");
  EXPECT_EQ(saved.GoodbyeScreen(), "C:\\TXT\\BYE");
  EXPECT_EQ(saved.Bulletin(1), "C:\\BLT\\NEWSI");
  EXPECT_EQ(saved.Bulletin(2), "");
  EXPECT_EQ(saved.Bulletin(3), "X");
  // The drive message is counted once, for "news", so the empty bulletin 2 did not trigger it.
  EXPECT_EQ(h.Keys().TimesShown("Please include the DRIVE Letter in the path"), 1);
  EXPECT_GE(h.Keys().TimesShown("Path and Name of Bulletin #1"), 1);
  // The window's bulletin list runs to "Blt 30".
  EXPECT_GE(h.Keys().TimesShown("Blt 30"), 1);
}

// Tab off the welcome entry, as ValidConfig leaves it, shows the drive message once. The cursor
// stays on the entry, so "C:\W" fills it and ESC leaves the window.
TEST(ScreensWindow, EmptyScreenIsRefused) {
  EditorHarness h;
  test::WriteBytes(h.ConfigPath(), BytesOf(ValidConfig()));
  OpenSubWindow(h, kScreens);
  h.Keys().Press(kTab).Type(" ").Type("C:\\W").Press(kEsc);
  h.Keys().Press(kEsc).Type("S");
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(h.Keys().TimesShown("Please include the DRIVE Letter in the path"), 1);
  EXPECT_EQ(SavedConfig(h).WelcomeScreen(), "C:\\W");
}

// With MESSAGES.RA removed, start-up shows the notice with a sample command line and ends on a key
// with exit code 0. OSTREL.CFG is never created.
TEST(MessagesRa, MissingShowsTheNoticeAndTouchesNothing) {
  EditorHarness h;
  std::filesystem::remove(h.Dir() / "c/RA/MESSAGES.RA");
  h.Keys().Type(" ");
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(h.Keys().TimesShown("Unable to locate MESSAGES.RA!"), 1);
  EXPECT_EQ(h.Keys().TimesShown("OSTCONF OSTREL.CFG C:\\RA\\MESSAGES.RA"), 1);
  EXPECT_FALSE(std::filesystem::exists(h.ConfigPath()));
}

// RA is unset in both cases. In the first, the second argument names MESSAGES.RA directly. In the
// second, no argument is given, so a lower-case messages.ra in the working directory is found, and
// its two boards fill short names 1 and 2 while the rest stay empty.
TEST(MessagesRa, SecondArgumentAndCurrentDirectory) {
  {
    EditorHarness h;
    h.UnsetEnv("RA");
    h.Keys().Press(kEsc).Type("S");
    EXPECT_EQ(h.Run({"C:\\RA\\MESSAGES.RA"}), 0);
    EXPECT_EQ(SavedConfig(h).ConfShortName(200), "Last Board");
  }
  {
    EditorHarness h;
    h.UnsetEnv("RA");
    test::WriteMessagesRa(h.Dir() / "messages.ra", 2);  // fewer than 200 boards
    h.Keys().Press(kEsc).Type("S");
    EXPECT_EQ(h.Run(), 0);
    EXPECT_EQ(SavedConfig(h).ConfShortName(2), "Board numb");
    EXPECT_EQ(SavedConfig(h).ConfShortName(200), "");
  }
}

}  // namespace
}  // namespace ostrel

// End-to-end runs of the real door program on demo boards: a whole call
// from the welcome screen to the log-off, a local logon, carrier loss, every
// start-up failure and a run-time error report.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include "tests/door/door_run.hpp"
#include "tests/platform/temp_dir.hpp"
#include "formats/door_config.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

using test::DoorRun;
using test::DoorRunOptions;
using test::TempDir;

namespace fs = std::filesystem;

using test::ReadFile;

// A demo board in a scratch directory, and a separate working directory for
// the program (OSTREL.ERR lands there).
struct Board {
  // A remote board is built as not local at 2400 baud, a local one at baud 0. The board is written
  // into the drive scratch directory, which already exists here because drive is declared before
  // demo.
  explicit Board(bool remote, bool known_caller = false) {
    DemoBoardOptions options;
    options.local = !remote;
    options.baud = remote ? 2400 : 0;
    options.known_caller = known_caller;
    demo = BuildDemoBoard(drive.Path(), options);
  }

  // Each call gives a fresh copy, so tests and failure rows can change its args or env without
  // touching the board. The only parameter is the config path, and the program runs in cwd, not on
  // the drive.
  DoorRunOptions Run(bool remote) const {
    DoorRunOptions run;
    run.remote = remote;
    run.args = {demo.config_path};
    run.cwd = cwd.Path();
    // Entries a test adds later are set in the child after the harness's fixed PATH and
    // OSTREL_COM1. They therefore override those two, as the PATH and fd:99 failure rows rely on.
    run.env = {demo.env.begin(), demo.env.end()};
    return run;
  }

  // Joins a relative path such as "RA/FILES.RA" under the drive, so tests can remove or truncate
  // board files by name.
  std::string operator/(const std::string& rel) const { return drive / rel; }

  // The work directories on drive C: ("000nnnnn.nnn").
  std::vector<std::string> WorkDirs() const {
    // regex_match must cover the whole name: eight digits, a dot, three digits. Files with such
    // names and other directories are not counted.
    static const std::regex kName("[0-9]{8}\\.[0-9]{3}");
    std::vector<std::string> dirs;
    for (const auto& entry : fs::directory_iterator(drive.Path())) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory() && std::regex_match(name, kName)) dirs.push_back(name);
    }
    return dirs;
  }

  // drive and cwd must stay declared before demo, since the constructor body builds demo from
  // drive's path.
  TempDir drive;
  TempDir cwd;
  DemoBoard demo;
};

// True when `lines` appear in `text` in this order.
bool InOrder(const std::string& text, const std::vector<std::string>& lines) {
  // Each search starts just past the previous match, so a line listed twice must occur twice. For
  // {"a", "a"}, "ab" fails and "aba" passes. An empty list is always true.
  std::size_t at = 0;
  for (const std::string& line : lines) {
    at = text.find(line, at);
    if (at == std::string::npos) return false;
    at += line.size();
  }
  return true;
}

// A new caller on a remote board goes from the welcome screen, through the new-user screen and
// news, to the menu, then logs off with G.
TEST(DoorCall, RemoteCallFromWelcomeToGoodbye) {
  Board board(true);
  DoorRun run(board.Run(true));

  // The first wait also dumps the console, since a start-up failure shows nothing on the caller's
  // screen.
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  EXPECT_TRUE(run.ScreenHas("Welcome to the Ostrel offline mail door")) << run.ScreenDump();
  const int release_row = run.RowOf("Release 3.2");
  ASSERT_NE(release_row, 0);
  // "Release 3.2" has 11 characters, so a centred line starts at (80 - 11) / 2 = 34 in integer
  // division.
  EXPECT_EQ(run.Screen().RowText(release_row).find("Release 3.2"), (80u - 11u) / 2);
  // The line end after a full 80-column line leaves one blank row, as on
  // the PC's screen.
  EXPECT_EQ(run.Screen().RowText(release_row + 2).find("<Press Enter>"), 33u);
  // Exactly one work directory exists while the caller is on line.
  EXPECT_EQ(board.WorkDirs().size(), 1u);

  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen("Ostrel Command? ")) << run.ScreenDump();
  // The new caller's screen and the news came before the menu.
  EXPECT_NE(run.Transcript().find("Hello new user!"), std::string::npos);
  EXPECT_NE(run.Transcript().find("News: the demo board"), std::string::npos);
  EXPECT_TRUE(run.ScreenHas("Ostrel command menu"));
  const std::string prompt = run.Screen().RowText(run.RowOf("Ostrel Command? "));
  // The prompt may show 60 or 59 minutes left; both are accepted.
  EXPECT_TRUE(std::regex_search(prompt, std::regex("^\\((60|59) min\\. left\\) Ostrel Command\\? ")))
      << prompt;

  // An "x" goes ahead of G. The run must still end with exit code 0.
  run.Send("xG");
  ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut() << run.ConsoleErr();

  // The goodbye box in code page 437 double lines (its layout is checked on
  // the screen model elsewhere), then the Goodbye screen, which clears it.
  const std::string top = "\xC9" + std::string(31, '\xCD') + "\xBB";
  // The message is 31 characters (27 plus two spaces each side), matching the 31 horizontal bars
  // between the corners of the top line.
  EXPECT_NE(run.Transcript().find("  Thank you for using Ostrel!  "), std::string::npos);
  EXPECT_NE(run.Transcript().find(top), std::string::npos);
  EXPECT_NE(run.Transcript().find("Thanks for calling the Ostrel Demo BBS."), std::string::npos);

  EXPECT_TRUE(InOrder(run.ConsoleOut(), {"Removing work directory 000", "Dropping DTR on COM1",
                                         "Normal Termination"}))
      << run.ConsoleOut();
  // After log-off the work directory seen at the welcome screen is gone.
  EXPECT_TRUE(board.WorkDirs().empty());
  // regex_match needs the whole log to be this single CR LF line, so a second log entry fails the
  // test.
  EXPECT_TRUE(std::regex_match(
      ReadFile(board / "RA/RA.LOG"),
      std::regex("> [0-9]{2}-[A-Z][a-z]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} OSTREL Caller Logged Off "
                 "Normally\r\n")))
      << ReadFile(board / "RA/RA.LOG");
  // The new caller's record was written.
  const std::string users = ReadFile(board / "OSTREL/OSUSER.DAT");
  // The user file must be exactly 1245 bytes.
  ASSERT_EQ(users.size(), 1245u);
  // Its first 26 bytes are a byte of 0x19 (25) followed by the name padded with spaces to 25
  // characters.
  EXPECT_EQ(users.substr(0, 26), std::string("\x19") + "Ann Caller               ");
}

// Both the .ASC and .ANS forms of the welcome and new-user screens are removed, so the door draws
// its own.
TEST(DoorCall, DoorOwnScreensWhenTheSysopHasNoneAndQLeavesTheMenu) {
  Board board(true);
  for (const char* name : {"OSTWELC.ASC", "OSTWELC.ANS", "OSNEWUSR.ASC", "OSNEWUSR.ANS"}) {
    fs::remove(board / (std::string("RA/TEXT/") + name));
  }
  DoorRun run(board.Run(true));
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump();
  const std::string title = "Ostrel - The QWK Compatible Mail Door";
  const int title_row = run.RowOf(title);
  ASSERT_EQ(title_row, 6) << run.ScreenDump();
  // The title is 37 characters, so it starts at (80 - 37) / 2 = 21.
  EXPECT_EQ(run.Screen().RowText(title_row).find(title), (80 - title.size()) / 2);
  // The 21-character subtitle starts at (80 - 21) / 2 = 29.
  EXPECT_EQ(run.Screen().RowText(title_row + 1).find("for RemoteAccess 1.xx"),
            (80u - 21u) / 2);
  // Column 30 lies inside the title's span, so this cell carries the title's colour.
  EXPECT_EQ(run.Screen().At(30, title_row).attribute, 0x0E);  // yellow

  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen("Welcome to Ostrel, Ann!")) << run.ScreenDump();
  EXPECT_TRUE(run.WaitForScreen(
      "Be sure and select the [C]onference Select option before Downloading mail!"));
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>"));
  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen("Ostrel Command? ")) << run.ScreenDump();
  run.Send("q");
  ASSERT_EQ(run.Wait(), 0);
  EXPECT_NE(run.Transcript().find("Thank you for using Ostrel!"), std::string::npos);
  EXPECT_TRUE(InOrder(run.ConsoleOut(), {"Removing work directory", "Normal Termination"}));
  EXPECT_TRUE(board.WorkDirs().empty());
  // Q is no log-off through G: no log line.
  EXPECT_EQ(ReadFile(board / "RA/RA.LOG"), "");
}

// A known caller logs on locally. The keys go to standard input, and no pty is opened.
TEST(DoorCall, LocalLogon) {
  Board board(false, true);
  DoorRun run(board.Run(false));
  // The sysop at the local keyboard: Enter at the welcome screen, Alt-H
  // (nothing to hang up in a local call), then G.
  run.SendLocal("\r\x1bhG");
  ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut() << run.ConsoleErr();
  EXPECT_TRUE(InOrder(run.ConsoleOut(), {"Removing work directory", "Normal Termination"}))
      << run.ConsoleOut();
  // A local call has no line, so no DTR message may appear.
  EXPECT_EQ(run.ConsoleOut().find("Dropping DTR"), std::string::npos);
  // find equals rfind only when the message is printed once. Alt-H must not add a second removal.
  EXPECT_EQ(run.ConsoleOut().find("Removing work directory"),
            run.ConsoleOut().rfind("Removing work directory"));
  EXPECT_EQ(ReadFile(board / "RA/RA.LOG"), "");
  EXPECT_TRUE(board.WorkDirs().empty());
}

// Closing the caller's end of the pty during the menu must end the door with exit code 0, but
// without the normal termination line.
TEST(DoorCall, CarrierLossEndsTheCall) {
  Board board(true, true);
  DoorRun run(board.Run(true));
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>"));
  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen("Ostrel Command? ")) << run.ScreenDump();
  run.HangUp();
  ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut();
  EXPECT_TRUE(InOrder(run.ConsoleOut(), {"Carrier Lost...", "Removing work directory"}))
      << run.ConsoleOut();
  EXPECT_EQ(run.ConsoleOut().find("Normal Termination"), std::string::npos);
  EXPECT_TRUE(board.WorkDirs().empty());
}

// With the pty as the program's standard input and output, the console text must move to standard
// error.
TEST(DoorCall, CallerOnStandardOutputNeverSeesTheConsole) {
  Board board(true, true);
  DoorRunOptions options = board.Run(true);
  options.caller_on_stdio = true;
  DoorRun run(options);
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ConsoleOut() << run.ConsoleErr();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen("Ostrel Command? ")) << run.ScreenDump();
  run.Send("G");
  ASSERT_EQ(run.Wait(), 0);
  // The sysop's lines went to standard error, not to the caller.
  EXPECT_TRUE(InOrder(run.ConsoleErr(), {"Removing work directory", "Dropping DTR on COM1",
                                         "Normal Termination"}))
      << run.ConsoleErr();
  // Neither console line may leak into what the caller received.
  EXPECT_EQ(run.Transcript().find("Removing work directory"), std::string::npos);
  EXPECT_EQ(run.Transcript().find("Normal Termination"), std::string::npos);
  EXPECT_TRUE(board.WorkDirs().empty());
}

TEST(DoorCall, ShortFilesRaTurnsFileFunctionsOffAndTheCallGoesOn) {
  Board board(true, true);
  // FILES.RA is cut to 10 * 126 = 1260 bytes. The door reports this to the caller and keeps the
  // call going.
  ASSERT_EQ(::truncate((board / "RA/FILES.RA").c_str(), 10 * 126), 0);
  DoorRun run(board.Run(true));
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>"));
  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen("Ostrel Command? ")) << run.ScreenDump();
  EXPECT_NE(run.Transcript().find("Could not read FILES.RA!"), std::string::npos);
  EXPECT_NE(run.Transcript().find("File functions disabled."), std::string::npos);
  run.Send("G");
  EXPECT_EQ(run.Wait(), 0);
}

TEST(DoorCall, SysopHangsUpWithAltH) {
  Board board(true, true);
  DoorRun run(board.Run(true));
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>"));
  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen("Ostrel Command? ")) << run.ScreenDump();
  run.SendLocal("\x1bh");  // Alt-H at the local keyboard
  ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut();
  // The hang-up removes the work directory and drops DTR; the kit then
  // finds the carrier gone, and the second removal has nothing to do.
  const std::string& out = run.ConsoleOut();
  // A single removal before the DTR drop, then the carrier loss the hang-up causes.
  EXPECT_TRUE(InOrder(out, {"Removing work directory", "Dropping DTR on COM1", "Carrier Lost..."}))
      << out;
  // Searching from the carrier-loss line shows no removal message after it.
  EXPECT_EQ(out.find("Removing work directory", out.find("Carrier Lost...")), std::string::npos);
  EXPECT_TRUE(board.WorkDirs().empty());
  EXPECT_EQ(ReadFile(board / "RA/RA.LOG"), "");
}

// Each parameter gets a fresh board, so a log file from the first pass cannot satisfy the second.
// Only "debug" is expected to create OSTREL.DBG, and "DEBUGX" must not.
TEST(DoorCall, DebugParameterInAnyCaseSwitchesTheDiagnosticLogOn) {
  for (const char* parameter : {"debug", "DEBUGX"}) {
    Board board(false, true);
    DoorRunOptions options = board.Run(false);
    options.args.push_back(parameter);
    DoorRun run(options);
    run.SendLocal("\rG");
    ASSERT_EQ(run.Wait(), 0) << parameter;
    EXPECT_EQ(fs::exists(board.cwd / "OSTREL.DBG"), std::string(parameter) == "debug")
        << parameter;
  }
}

// ---- Start-up failures ------------------------------------------------------

struct FailureCase {
  // The row name, used for the generated test name.
  const char* name;
  // Runs before the program starts, so it can change board files or the run options.
  std::function<void(Board&, DoorRunOptions&)> setup;
  bool passes_welcome;             // the caller must press Enter at the welcome screen
  // The expected exit status. Nonzero also means OSTREL.ERR must hold a seven-line report.
  int exit_code;
  // Each entry is one InOrder step, so a multi-line entry must appear as one contiguous block.
  std::vector<std::string> console;  // in this order
  std::string caller;                // on the caller's screen ("" = nothing checked)
  // Rows ending in a run-time error leave their work directory behind (1). All others leave none.
  std::size_t work_dirs_after;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// ASSERT_EQ needs a void function. A failure marks the test failed and returns from this helper
// only.
void Truncate(const std::string& path, off_t size) { ASSERT_EQ(::truncate(path.c_str(), size), 0); }

const std::vector<FailureCase>& FailureCases() {
  // Built once on first use, and the lambdas capture nothing, so rows can be shared by reference.
  // ConfigShort cuts the config to 5000 bytes. MessagesRaWith199Records cuts MESSAGES.RA to 199 *
  // 128 = 25472 bytes. ProgramNotOnPath points PATH at the empty working directory.
  // NoLineForTheCaller overrides fd:3 with fd:99. Rows with passes_welcome fail only after Enter
  // at the welcome screen.
  static const std::vector<FailureCase> cases = {
      {"NoParameter", [](Board&, DoorRunOptions& run) { run.args.clear(); }, false, 0,
       {"You must pass the path/name of OSTREL.CFG to OSTREL.EXE!\n"
        "Please read the documentation for installing Ostrel!\nAborting Ostrel...\n"
        "Normal Termination\n"},
       "", 0},
      {"ConfigMissing",
       [](Board& b, DoorRunOptions& run) { run.args = {b / "OSTREL/NONE.CFG"}; }, false, 0,
       {"/OSTREL/NONE.CFG not found!\nAborting Ostrel...\nNormal Termination\n"}, "", 0},
      {"ConfigShort", [](Board& b, DoorRunOptions&) { Truncate(b / "OSTREL/OSTREL.CFG", 5000); },
       false, 100,
       {"Run-time error occurred\nExitcode = 100\n"
        "I/O ERROR      :Disk read error, read past eof on Typed File\nAddress of error:\n"},
       "", 0},
      {"ProgramNotOnPath",
       [](Board& b, DoorRunOptions& run) { run.env["PATH"] = b.cwd.Path(); }, false, 0,
       {"\aZIP.EXE was not located on your DOS path!\n"
        "Please correct the problem and try again...\nNormal Termination\n"},
       "", 0},
      {"ProtocolProgramNotOnPath",
       [](Board& b, DoorRunOptions&) {
         DoorConfig config;
         // The demo config is read back, changed and rewritten. Both calls return 0 on success.
         ASSERT_EQ(ReadDoorConfig(b.demo.config_path, config), 0);
         ProtocolDef named_only;  // a Name without a Program is not searched for
         named_only.SetName("Manual");
         // Slot 1 gets a name but no program, and slot 3 names DSZ.COM. The expected message
         // therefore names only DSZ.COM.
         config.SetExtProtocol(1, named_only);
         ProtocolDef dsz;
         dsz.SetName("DSZ Zmodem");
         dsz.SetProgram("DSZ.COM");
         config.SetExtProtocol(3, dsz);
         ASSERT_EQ(CreateDoorConfigFile(b.demo.config_path, config), 0);
       },
       false, 0,
       {"\aDSZ.COM was not located on your DOS path!\n"
        "Please correct the problem and try again...\nNormal Termination\n"},
       "", 0},
      {"ExitInfoMissing",
       [](Board& b, DoorRunOptions&) { fs::remove(b / "RA/NODE1/EXITINFO.BBS"); }, false, 0,
       {"\aC:\\RA\\NODE1\\EXITINFO.BBS not found! Aborting Ostrel...\nNormal Termination\n"},
       "", 0},
      {"DorInfoMissing",
       [](Board& b, DoorRunOptions&) { fs::remove(b / "RA/NODE1/DORINFO1.DEF"); }, false, 0,
       {"ERROR: DORINFO1.DEF not found!\nOstrel Aborted\n"}, "", 0},
      {"NoLineForTheCaller",
       [](Board&, DoorRunOptions& run) { run.env["OSTREL_COM1"] = "fd:99"; }, false, 0,
       {"FOSSIL Driver not detected! Aborting Ostrel...\nNormal Termination\n"}, "", 0},
      {"ConfigRaMissing", [](Board& b, DoorRunOptions&) { fs::remove(b / "RA/CONFIG.RA"); },
       false, 0,
       {"ERROR: C:\\RA\\CONFIG.RA not found! Please check your configuration.\n"
        "Aborting Ostrel...\nNormal Termination\n"},
       "", 0},
      {"MessagesRaMissing", [](Board& b, DoorRunOptions&) { fs::remove(b / "RA/MESSAGES.RA"); },
       true, 0,
       {"ERROR: MESSAGES.RA not found! Please check your configuration.\nAborting Ostrel...\n",
        "Removing work directory 000", "Normal Termination\n"},
       "", 0},
      {"MessagesRaWith199Records",
       [](Board& b, DoorRunOptions&) { Truncate(b / "RA/MESSAGES.RA", 199 * 128); }, true, 0,
       {"Removing work directory 000", "Normal Termination\n"},
       "ERROR: Could not read MESSAGES.RA! Aborting...", 0},
      {"LastReadTooShort",
       [](Board& b, DoorRunOptions&) { Truncate(b / "RA/MSGBASE/LASTREAD.BBS", 400); }, true, 0,
       {"Removing work directory 000", "Normal Termination\n"},
       "ERROR: Could not read LASTREAD.BBS! Aborting...", 0},
      {"FilesRaMissingIsRunTimeError",
       [](Board& b, DoorRunOptions&) { fs::remove(b / "RA/FILES.RA"); }, true, 2,
       {"Exitcode = 2\nDOS ERROR      :File not found\n"}, "", 1},
      {"LastReadMissingIsRunTimeError",
       [](Board& b, DoorRunOptions&) { fs::remove(b / "RA/MSGBASE/LASTREAD.BBS"); }, true, 2,
       {"Run-time error occurred\nExitcode = 2\nDOS ERROR      :File not found\n"
        "Address of error:\n  Segment: "},
       "", 1},
  };
  return cases;
}

class StartUpFailure : public ::testing::TestWithParam<FailureCase> {};

// Every row starts from a fresh remote board with a new caller, applies its setup, then waits for
// the program to end.
TEST_P(StartUpFailure, EndsWithItsMessage) {
  const FailureCase& c = GetParam();
  Board board(true);
  DoorRunOptions options = board.Run(true);
  // Must run before DoorRun, which forks the program at construction.
  c.setup(board, options);
  DoorRun run(options);
  if (c.passes_welcome) {
    ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ConsoleOut() << run.ScreenDump();
    run.Send("\r");
  }
  // EXPECT rather than ASSERT, so a wrong exit code still reports the console, screen and
  // work-directory checks.
  EXPECT_EQ(run.Wait(), c.exit_code) << run.ConsoleOut() << run.ConsoleErr();
  EXPECT_TRUE(InOrder(run.ConsoleOut(), c.console)) << run.ConsoleOut();
  // An empty caller string means the row checks nothing on the caller's screen.
  if (!c.caller.empty()) {
    EXPECT_TRUE(run.ScreenHas(c.caller)) << run.ScreenDump();
  }
  EXPECT_EQ(board.WorkDirs().size(), c.work_dirs_after);

  // The report is looked for in the program's working directory, not on the board's drive.
  const std::string report = ReadFile(board.cwd / "OSTREL.ERR");
  if (c.exit_code == 0) {
    EXPECT_EQ(report, "");
  } else {
    // The same seven lines, CR LF each, appended to OSTREL.ERR.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 7) << report;
    EXPECT_NE(report.find("Exitcode = " + std::to_string(c.exit_code) + "\r\n"),
              std::string::npos);
    // Nothing of a run-time error reaches the caller.
    EXPECT_EQ(run.Transcript().find("ERROR"), std::string::npos);
  }
}

// gtest test names allow only letters, digits and underscores, so every row name must use just
// those and differ from the others.
INSTANTIATE_TEST_SUITE_P(Rows, StartUpFailure, ::testing::ValuesIn(FailureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace ostrel

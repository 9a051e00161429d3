// The end of a call through a real DoorIo whose caller is on a socket pair:
// the goodbye box, the log-off countdown, the log line and the
// end-of-session handler.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "door/session/session_end.hpp"
#include "tests/door/session_fixture.hpp"

namespace ostrel {
namespace {

using test::ReadFile;
using test::TempDir;

// SessionEndTest adds nothing to the fixture. Each test therefore starts with a new socket pair, a
// ManualClock that has slept 0 ms, an empty console and an empty scratch drive C:.
class SessionEndTest : public test::SessionFixture {};

// The box spans columns 25 to 57 on rows 4 to 6, 33 cells wide: a corner at each end with 31 fill
// characters between them, and a middle row of two side characters around 31 cells of padded text.
TEST_F(SessionEndTest, GoodbyeBoxInDoubleLinesOnBlue) {
  ShowGoodbyeBox(*session_);
  Pump();
  const std::string top = "\xC9" + std::string(31, '\xCD') + "\xBB";
  EXPECT_EQ(caller_screen_.TextAt(25, 4, 33), top);
  EXPECT_EQ(caller_screen_.TextAt(25, 5, 33), "\xBA  Thank you for using Ostrel!  \xBA");
  EXPECT_EQ(caller_screen_.TextAt(25, 6, 33), "\xC8" + std::string(31, '\xCD') + "\xBC");
  // Frame cells are dark grey on blue. The text from column 27 is yellow on blue. Column 57 is the
  // right frame again, so the yellow stops inside the box.
  EXPECT_EQ(caller_screen_.At(25, 4).attribute, MakeAttribute(kDarkGrey, kBlue));
  EXPECT_EQ(caller_screen_.At(27, 5).attribute, MakeAttribute(kYellow, kBlue));
  EXPECT_EQ(caller_screen_.At(57, 5).attribute, MakeAttribute(kDarkGrey, kBlue));
  // Columns 1 to 24 to the left of the box stay blank, so the box is drawn at its offset rather
  // than filling its rows.
  EXPECT_EQ(caller_screen_.TextAt(1, 4, 24), std::string(24, ' '));
  // The same on the sysop's screen.
  EXPECT_EQ(io_->Screen().TextAt(25, 5, 33), "\xBA  Thank you for using Ostrel!  \xBA");
}

// No key is ever sent, so the countdown runs to the end and returns false. The ten dots cost 9000
// ms on the ManualClock, one second fewer than the dot count.
TEST_F(SessionEndTest, CountdownRunsTenDotsWithoutAKey) {
  EXPECT_FALSE(LogoffCountdown(*session_));
  Pump();
  const int row = 1;
  EXPECT_EQ(caller_screen_.RowText(row).substr(0, 70),
            "Logging you off in 10 seconds - (H)angup now, (A)bort Logoff..........");
  EXPECT_EQ(clock_.SleptMs(), 9000);
}

// Keys are written to the socket before each call, so the countdown finds them already waiting. A
// lower-case 'a' returns true and clears download_then_logoff. 'H' returns false at once and
// leaves the flag set.
TEST_F(SessionEndTest, CountdownKeys) {
  session_->flags.download_then_logoff = true;
  CallerTypes("a");
  EXPECT_TRUE(LogoffCountdown(*session_));  // lower-case a aborts
  EXPECT_FALSE(session_->flags.download_then_logoff);

  session_->flags.download_then_logoff = true;
  CallerTypes("H");
  EXPECT_FALSE(LogoffCountdown(*session_));  // H hangs up at once
  EXPECT_TRUE(session_->flags.download_then_logoff);
}

// The DOS path C:\RA\RA.LOG resolves into drive_ through the OSTREL_DRIVE_C variable the fixture
// sets. The first call writes the long style and the second, after SetShortLogStyle, the short
// one. Both are appended after the existing line with CR LF endings.
TEST_F(SessionEndTest, LogoffLineAppendsInTheBoardsStyle) {
  std::filesystem::create_directories(drive_ / "RA");
  std::ofstream(drive_ / "RA/RA.LOG") << "earlier\r\n";
  session_->system_log = "C:\\RA\\RA.LOG";
  WriteLogoffLine(*session_);
  session_->config_ra.SetShortLogStyle(true);
  WriteLogoffLine(*session_);
  EXPECT_EQ(ReadFile(drive_ / "RA/RA.LOG"),
            "earlier\r\n> 04-Jul 09:05:03 OSTREL Caller Logged Off Normally\r\n"
            "> 09:05:03  Logged Off thru Ostrel\r\n");

  session_->system_log = "C:\\RA\\MISSING.LOG";
  try {
    WriteLogoffLine(*session_);
    FAIL() << "a missing log was written";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), kDosFileNotFound);
  }
  EXPECT_FALSE(std::filesystem::exists(drive_ / "RA/MISSING.LOG"));
}

// Carrier loss yields exit code 0. The console gets the reason line and then the announced
// removal, which names the directory without its drive. The directory is deleted, and the whole
// handler costs exactly 1000 ms on the ManualClock.
TEST_F(SessionEndTest, HandlerForEachKindOfEnd) {
  const std::string dir = MakeWorkDir();
  EXPECT_EQ(RunEndHandler(*session_, RunEnd{.reason = TermReason::kCarrierLost}), 0);
  EXPECT_EQ(console_.Text(), "Carrier Lost...\nRemoving work directory 00000042.007\n");
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_EQ(clock_.SleptMs(), 1000);
}

// An error reason prints its two console lines before the removal line. The caller's row 1 gets
// the report request in light red.
TEST_F(SessionEndTest, HandlerForAnErrorEndTellsTheCaller) {
  const std::string dir = MakeWorkDir();
  EXPECT_EQ(RunEndHandler(*session_, RunEnd{.reason = TermReason::kDorinfoMissing}), 0);
  Pump();
  EXPECT_EQ(console_.Text(),
            "ERROR: DORINFO1.DEF not found!\nOstrel Aborted\nRemoving work directory "
            "00000042.007\n");
  const int row = 1;
  EXPECT_EQ(caller_screen_.RowText(row).substr(0, 53),
            "An ERROR has occurred. Please report it to the SysOp.");
  EXPECT_EQ(caller_screen_.At(1, row).attribute, MakeAttribute(kLightRed));
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// A RunTimeError in the end takes over from the reason. The exit code becomes the error number 2,
// and no Normal Termination line is printed. The work directory and its MESSAGES.DAT are kept.
// OSTREL.ERR is written in the current directory, which the guard points at a temp dir, with seven
// lines. The caller's first row stays blank.
TEST_F(SessionEndTest, RunTimeErrorReportKeepsTheWorkDirectory) {
  const std::string dir = MakeWorkDir();
  TempDir cwd;
  test::WorkingDirectoryGuard in_cwd(cwd.Path());
  RunEnd end;
  end.error = RunTimeError(kDosFileNotFound);
  EXPECT_EQ(RunEndHandler(*session_, end), 2);
  EXPECT_NE(console_.Text().find("Exitcode = 2\nDOS ERROR      :File not found\n"),
            std::string::npos);
  EXPECT_EQ(console_.Text().find("Normal Termination"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir + "/MESSAGES.DAT"));
  const std::string report = ReadFile(cwd / "OSTREL.ERR");
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 7);
  Pump();
  EXPECT_EQ(caller_screen_.RowText(1), std::string(80, ' '));
}

// A default RunEnd returns 0 and prints one line. Unlike the carrier-lost and error ends, it
// leaves the work directory in place.
TEST_F(SessionEndTest, NormalEndOnlySaysSo) {
  const std::string dir = MakeWorkDir();
  EXPECT_EQ(RunEndHandler(*session_, RunEnd{}), 0);
  EXPECT_EQ(console_.Text(), "Normal Termination\n");
  EXPECT_TRUE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace ostrel

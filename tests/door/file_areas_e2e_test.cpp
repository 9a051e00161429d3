// End-to-end runs of the file-area commands (menu keys F and N) on a demo
// board: an area listed, a file flagged at the More prompt and shown as
// flagged when unflagging is offered, and the new-files scan.
#include <string>

#include <gtest/gtest.h>

#include "tests/door/door_run.hpp"
#include "tests/door/known_caller_board.hpp"

namespace ostrel {
namespace {

using test::DoorRun;

constexpr std::string_view kPrompt = "Ostrel Command? ";
constexpr std::string_view kMore = "More (Y/n), (F)lag (U)nflag? ";
constexpr std::string_view kAreaPrompt = "Enter to Quit";

void ToMenu(DoorRun& run) {
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 1)) << run.ScreenDump();
}

TEST(FileAreas, AFileFlaggedInAListingStaysFlagged) {
  test::KnownCallerBoard board;
  DoorRun run(board.Run());
  ToMenu(run);
  run.Send("F");
  ASSERT_TRUE(run.WaitForTranscript(kAreaPrompt)) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas("Utilities")) << run.ScreenDump();
  EXPECT_FALSE(run.ScreenHas("Sysop Files")) << run.ScreenDump();
  run.Send("1\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kMore, 1)) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas("GONE.ZIP <MISSING>")) << run.ScreenDump();

  // The 2400-baud caller at level 50 may take 1000 KB a day: the 197 KB
  // archiver passes.
  run.Send("F");
  ASSERT_TRUE(run.WaitForTranscript("Enter File Name to Flag:")) << run.ScreenDump();
  run.Send("pkz204g.exe\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kMore, 2)) << run.ScreenDump();
  // A name that leaves the area is refused.
  run.Send("F");
  ASSERT_TRUE(run.WaitForTranscriptCount("Enter File Name to Flag:", 2)) << run.ScreenDump();
  run.Send("..\\SYSOP\\S.Z\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kMore, 3)) << run.ScreenDump();
  EXPECT_EQ(run.TranscriptCount(" not found!"), 1u);

  run.Send("U");
  ASSERT_TRUE(run.WaitForTranscript("File name to unflag")) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas("Flagged files: pkz204g.exe")) << run.ScreenDump();
  run.Send("zzz\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kMore, 4)) << run.ScreenDump();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kAreaPrompt, 2)) << run.ScreenDump();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2)) << run.ScreenDump();

  // Back in the listing the flag is still there.
  run.Send("F");
  ASSERT_TRUE(run.WaitForTranscriptCount(kAreaPrompt, 3)) << run.ScreenDump();
  run.Send("2\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kMore, 5)) << run.ScreenDump();
  run.Send("U");
  ASSERT_TRUE(run.WaitForTranscriptCount("File name to unflag", 2)) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas("Flagged files: pkz204g.exe")) << run.ScreenDump();
  run.Send("*\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kMore, 6)) << run.ScreenDump();
  run.Send("n");
  ASSERT_TRUE(run.WaitForTranscriptCount(kAreaPrompt, 4)) << run.ScreenDump();
  run.Send("0\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 3)) << run.ScreenDump();
  run.Send("Q");
  EXPECT_EQ(run.Wait(), 0) << run.ConsoleErr();
}

TEST(FileAreas, NewFilesScanListsTheFilesOfTheAreasTheCallerMaySee) {
  test::KnownCallerBoard board;
  DoorRun run(board.Run());
  ToMenu(run);
  run.Send("N");
  ASSERT_TRUE(run.WaitForTranscript("New Files: ")) << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump();
  // The previous call was ten days ago (a two-digit year of this century):
  // the files dated today in the three areas the caller may see are new,
  // those of 1993 are not; the file missing from the disk and the sysop
  // area are not listed.
  EXPECT_TRUE(run.ScreenHas("New Files: 4")) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas("TETRIS.ZIP")) << run.ScreenDump();
  EXPECT_FALSE(run.ScreenHas("QWKSPEC.TXT")) << run.ScreenDump();
  EXPECT_FALSE(run.ScreenHas("GONE.ZIP")) << run.ScreenDump();
  EXPECT_FALSE(run.ScreenHas("SECRET.ZIP")) << run.ScreenDump();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2)) << run.ScreenDump();
  run.Send("Q");
  EXPECT_EQ(run.Wait(), 0) << run.ConsoleErr();
}

}  // namespace
}  // namespace ostrel

// The file-area commands on a demo board: NEWFILES.DAT byte for byte, the
// new-files scan on screen, the area menu and the listing of one area with
// its wrapped descriptions and missing files.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/export/file_lists.hpp"
#include "tests/door/file_area_board.hpp"

namespace ostrel {
namespace {

using test::ReadFile;

const std::string kRule(77, '-');

// The demo board with dates of the nineties: the caller's previous call was
// on 06-15-95; of the files, those dated on that day or later are new.
class FileListsTest : public test::FileAreaBoard {
 protected:
  FileListsTest() {
    session_->exit_info.SetLastCallDate("06-15-95");
    test::SetFileDate(Area("UTILS/PKZ204G.EXE"), 1995, 6, 14);
    test::SetFileDate(Area("UTILS/OSTQWK.ZIP"), 1995, 6, 15);
    test::SetFileDate(Area("UTILS/LIST90.ZIP"), 1995, 6, 20);
    test::SetFileDate(Area("GAMES/TETRIS.ZIP"), 1995, 6, 10);
    test::SetFileDate(Area("GAMES/CHESS.ZIP"), 1994, 1, 1);
    test::SetFileDate(Area("DOCS/README.TXT"), 1996, 1, 2);
    test::SetFileDate(Area("DOCS/QWKSPEC.TXT"), 1993, 6, 15);
    test::SetFileDate(Area("SYSOP/SECRET.ZIP"), 1996, 1, 2);
    work_ = MakeWorkDir();
  }

  std::string work_;
};

TEST_F(FileListsTest, NewFilesDatListsFilesSinceThePreviousCallByArea) {
  Run(WriteNewFilesDat);
  // The file of the previous call's day counts; the continuation line, the
  // file missing from the disk, the older files and the area the caller may
  // not see (Sysop Files) do not; Games keeps its line without files. The
  // long line was read up to 100 characters.
  const std::string expected =
      "New Files on Ostrel Demo BBS since 06-15-95\r\n" + kRule + "\r\n" +
      "(Utilities)\r\n"
      "OSTQWK.ZIP   48213     An offline mail reader for QWK packets, with a description long "
      "enough that it has to w\r\n"
      "LIST90.ZIP   131072    File viewer\r\n"
      "(Games)\r\n"
      "(Documents)\r\n"
      "README.TXT   2048      Read me first\r\n" +
      kRule + "\r\nNew Files: 3\r\n";
  EXPECT_EQ(ReadFile(work_ + "/NEWFILES.DAT"), expected);
}

TEST_F(FileListsTest, NewFilesDatIsLeftOutWhenThereIsNothingToList) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    const char* screen;  // what the caller is told, "" for nothing
  };
  const std::vector<Case> cases = {
      {"no file is new", [&] { session_->exit_info.SetLastCallDate("01-01-97"); }, ""},
      // A call of 2026: its year is 2026, not 1926, so the files of the
      // nineties are old.
      {"previous call in 2026", [&] { session_->exit_info.SetLastCallDate("12-01-26"); }, ""},
      {"FILES.RA missing",
       [&] { ASSERT_EQ(::unlink((drive_ / "RA/FILES.RA").c_str()), 0); },
       "C:\\RA\\FILES.RA not found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A list left from an earlier packet of the call must not go out.
    test::MakeFile(work_ + "/NEWFILES.DAT", "stale");
    c.setup();
    const std::int64_t slept = clock_.SleptMs();
    Run(WriteNewFilesDat);
    EXPECT_FALSE(FileExists(work_ + "/NEWFILES.DAT"));
    if (*c.screen != '\0') {
      EXPECT_NE(transcript_.find(std::string("\a") + c.screen), std::string::npos);
      EXPECT_EQ(clock_.SleptMs() - slept, 2000);
    }
  }
}

TEST_F(FileListsTest, ScanShowsTheNewFilesOfEachAreaWithWrappedDescriptions) {
  Script({{"<Press Enter>", "\r"}});
  Run(ScanNewFiles);
  ASSERT_EQ(snapshots_.size(), 1u);
  const std::string screen = snapshots_[0];
  const std::string expected =
      "Utilities\n"
      "OSTQWK.ZIP      48213 06-15-95 An offline mail reader for QWK packets, with a\n" +
      std::string(31, ' ') + "description long enough that it has to w\n" +
      "LIST90.ZIP     131072 06-20-95 File viewer\n"
      "Games\n"
      "Documents\n"
      "README.TXT       2048 01-02-96 Read me first\n"
      "New Files: 3\n"
      "<Press Enter>\n";
  EXPECT_NE(screen.find(expected), std::string::npos) << screen;
  const int row = RowStarting("OSTQWK.ZIP");
  ASSERT_GT(row, 0);
  EXPECT_EQ(caller_screen_.At(1, row - 1).attribute, MakeAttribute(kLightCyan));  // area name
  EXPECT_EQ(caller_screen_.At(1, row).attribute, MakeAttribute(kWhite));          // file name
  EXPECT_EQ(caller_screen_.At(19, row).attribute, MakeAttribute(kLightMagenta));  // size
  EXPECT_EQ(caller_screen_.At(23, row).attribute, MakeAttribute(kLightRed));      // date
  EXPECT_EQ(caller_screen_.At(32, row).attribute, MakeAttribute(kYellow));        // description
}

TEST_F(FileListsTest, ScanPausesAtEveryScreenful) {
  // Seven lines are counted at a screen length of 3 (the wrapped
  // description is two): pauses after lines 3 and 6, then the closing one.
  session_->exit_info.SetScreenLength(3);
  Script({{"<Press Enter>", "\r"}, {"<Press Enter>", "\r"}, {"New Files: ", ""},
          {"<Press Enter>", "\r"}});
  Run(ScanNewFiles);
}

TEST_F(FileListsTest, AreaMenuListsVisibleAreasAndLeavesOnAnythingButANumber) {
  // Typed at "Area to List": 0, a letter and Enter leave; 4 (an area the
  // caller may not see) and 999 (no area at all) show the menu again. The
  // menu's stop keys are off meanwhile and back afterwards.
  io_->SetStopKeys(kMenuStopKeys, true);
  for (const std::string leave : {"0\r", "x\r", "\r"}) {
    SCOPED_TRACE(leave);
    snapshots_.clear();
    steps_.clear();
    next_step_ = 0;
    Script({{"Enter to Quit", "4\r"}, {"Enter to Quit", "999\r"}, {"Enter to Quit", leave}});
    Run(RunFileAreasMenu);
    EXPECT_EQ(io_->StopKeys(), kMenuStopKeys);
    ASSERT_EQ(snapshots_.size(), 3u);
    EXPECT_EQ(snapshots_[2],
              std::string(32, ' ') + "File Areas for\n\n" +
                  "  1 Utilities" + std::string(29, ' ') + "2 Games\n" +
                  "  3 Documents\n\n\n"
                  "Area to List (Enter to Quit)\n" +
                  std::string(18, '\n'));
  }
}

TEST_F(FileListsTest, ListingShowsFilesDescriptionsAndMissingFiles) {
  Script({{"Enter to Quit", "1\r"}, {"More (Y/n), (F)lag (U)nflag? ", "\r"},
          {"Enter to Quit", "\r"}});
  Run(RunFileAreasMenu);
  ASSERT_EQ(snapshots_.size(), 3u);
  const std::string expected =
      "PKZ204G.EXE    202574 06-14-95 PKZIP 2.04g - the standard archiver\n"
      " Continuation line: self-extracting\n"
      "OSTQWK.ZIP      48213 06-15-95 An offline mail reader for QWK packets, with a\n" +
      std::string(31, ' ') + "description long enough that it has to w\n" +
      "LIST90.ZIP     131072 06-20-95 File viewer\n"
      "GONE.ZIP <MISSING>  This file was deleted from the disk\n"
      "More (Y/n), (F)lag (U)nflag?\n";
  EXPECT_TRUE(snapshots_[1].starts_with(expected)) << snapshots_[1];
}

TEST_F(FileListsTest, ListingPagesWithTheMorePromptAndStopsOnN) {
  // Screen length 2: the first prompt comes after one line (the counter
  // starts at 1), the next after the wrapped description; N stops.
  session_->exit_info.SetScreenLength(2);
  Script({{"Enter to Quit", "1\r"},
          {"More (Y/n), (F)lag (U)nflag? ", "y"},
          {"More (Y/n), (F)lag (U)nflag? ", "\r"},
          {"More (Y/n), (F)lag (U)nflag? ", "n"},
          {"Enter to Quit", "\r"}});
  Run(RunFileAreasMenu);
  ASSERT_EQ(snapshots_.size(), 5u);
  EXPECT_TRUE(snapshots_[1].starts_with("PKZ204G.EXE")) << snapshots_[1];
  EXPECT_EQ(transcript_.find("LIST90.ZIP"), std::string::npos);
}

TEST_F(FileListsTest, ScreenLengthZeroNeverPausesMidway) {
  // The counter is never divided by 0: one More prompt at the end of the
  // listing, one "<Press Enter>" at the end of the scan.
  session_->exit_info.SetScreenLength(0);
  Script({{"Enter to Quit", "1\r"}, {"More (Y/n), (F)lag (U)nflag? ", "\r"},
          {"Enter to Quit", "\r"}});
  Run(RunFileAreasMenu);
  EXPECT_NE(snapshots_[1].find("GONE.ZIP <MISSING>"), std::string::npos) << snapshots_[1];
  steps_.clear();
  next_step_ = 0;
  Script({{"<Press Enter>", "\r"}});
  Run(ScanNewFiles);
  EXPECT_NE(snapshots_.back().find("New Files: 3"), std::string::npos) << snapshots_.back();
}

TEST_F(FileListsTest, ListingOfAnAreaWithoutFilesBbsAsksToNotifyTheSysop) {
  ASSERT_EQ(::unlink(Area("DOCS/FILES.BBS").c_str()), 0);
  Script({{"Enter to Quit", "3\r"}, {"<Press Enter>", "\r"}, {"Enter to Quit", "\r"}});
  Run(RunFileAreasMenu);
  ASSERT_EQ(snapshots_.size(), 3u);
  EXPECT_NE(snapshots_[1].find("Attempted to locate C:\\FILES\\DOCS\\FILES.BBS\n"
                               "File List not found - Please notify SysOp!\n"
                               "<Press Enter>"),
            std::string::npos)
      << snapshots_[1];
}

}  // namespace
}  // namespace ostrel

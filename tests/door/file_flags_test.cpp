// Flagging on a demo board: the More prompt's keys, flagging under
// LIMITS.CTL (ratios, the daily limit by speed, no line for the level),
// names that are refused, unflagging, and DL_LIST with the send list.
//
// Sizes of the demo files in whole kilobytes: PKZ204G.EXE 197, LIST90.ZIP
// 128, CHESS.ZIP 60, TETRIS.ZIP 29, QWKSPEC.TXT 20, README.TXT 2. The demo
// LIMITS.CTL line of the caller's level 50 is
//   50 60 500 800 1000 1500 2000 10 5.5
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/export/file_flags.hpp"
#include "tests/door/file_area_board.hpp"

namespace ostrel {
namespace {

using test::ReadFile;

// The More prompt as it is sent; it is searched for in the transcript, and its length fixes how
// many "\b \b" groups erase it, 29 here.
constexpr std::string_view kMore = "More (Y/n), (F)lag (U)nflag? ";

// Each case below may overwrite or delete LIMITS.CTL, so the demo's text is kept once and written
// back whenever a case asks for the demo limits.
class FileFlagsTest : public test::FileAreaBoard {
 protected:
  // The base constructor has already built the board, so the demo LIMITS.CTL exists by the time it
  // is read here.
  FileFlagsTest() { demo_limits_ = ReadFile(LimitsPath()); }

  [[nodiscard]] std::string LimitsPath() const { return drive_ / "RA/LIMITS.CTL"; }

  // The prompt of `area` answering `keys` typed ahead; returns its key.
  char Prompt(int area, std::string_view keys) {
    // The keys are queued before MorePrompt runs, so no Script is needed. If the prompt wants more
    // keys than were typed, the idle limit ends the call and Run fails the test.
    CallerTypes(keys);
    char key = 0;
    Run([&](Session& s) { key = MorePrompt(s, area); });
    return key;
  }

  std::string demo_limits_;
};

// The areas are interleaved so that unflagging can show that the remaining files keep their order.
// The kilobytes add up to 347.
const std::vector<FlaggedFile> kFourFlagged = {
    {1, "PKZ204G.EXE"}, {3, "README.TXT"}, {1, "LIST90.ZIP"}, {3, "QWKSPEC.TXT"}};
constexpr std::uint16_t kFourFlaggedKb = 197 + 2 + 128 + 20;

// One flagging run: the limits file, the caller's ExitInfo counters, and the flag list before and
// after a single More prompt in `area`.
struct FlagCase {
  const char* name;
  const char* limits;  // LIMITS.CTL text; nullptr = the demo's, "-" = no file
  std::uint16_t baud;
  std::uint16_t downloads, uploads, download_kb, upload_kb, today_kb;
  std::vector<FlaggedFile> flagged;  // before
  std::uint16_t flagged_kb;          // before
  int area;
  // A refused flag waits at "Press a key", which the 'x' answers. The closing '\r' then leaves the
  // prompt, so MorePrompt returns '\r' in every case.
  const char* keys;  // typed at the More prompt, ending with the Enter that leaves it
  std::vector<FlaggedFile> expected;
  std::uint16_t expected_kb;
  const char* shown;  // text the caller must see, "" for none
};

TEST_F(FileFlagsTest, FlagsAndUnflagsUnderTheBoardsLimits) {
  // Only a level-10 line, so the caller at level 50 gets no ratio or size check. In the first case
  // README.ZIP is flagged while the kilobytes stay 0.
  const char* kNoLine = "10 60 100 200\r\n";  // no line for level 50
  const char* kFourWords = "50 60 100 200\r\n";
  // Eight words lack the demo's ninth, the kilobyte ratio 5.5, so only the file ratio of 10
  // applies.
  const char* kEightWords = "50 60 500 800 1000 1500 2000 10\r\n";
  const std::vector<FlagCase> cases = {
      // Names.
      {"no dot: the default extension, upper case; no line for the level: any name", kNoLine,
       2400, 7, 3, 0, 0, 0, {}, 0, 3, "Freadme\r\r", {{3, "README.ZIP"}}, 0, ""},
      {"with a dot the name stays as typed", nullptr, 2400, 7, 3, 0, 0, 0, {}, 0, 3,
       "Freadme.txt\r\r", {{3, "readme.txt"}}, 2, "Enter File Name to Flag:"},
      {"a file missing from the area", nullptr, 2400, 7, 3, 0, 0, 0, {}, 0, 3,
       "Fnothere.zip\r\r", {}, 0, "\anothere.zip"},
      {"an empty name flags nothing", nullptr, 2400, 7, 3, 0, 0, 0, {}, 0, 3, "F\r\r", {}, 0, ""},
      {"a name that climbs out of the area, even without a line", kNoLine, 2400, 7, 3, 0, 0, 0,
       {}, 0, 3, "F..\\GONE.ZIP\r\r", {}, 0, "\a..\\GONE.ZIP"},
      {"a name with a drive", kNoLine, 2400, 7, 3, 0, 0, 0, {}, 0, 3, "FC:SECRET.ZIP\r\r", {}, 0,
       "\aC:SECRET.ZIP"},
      {"a name with a slash", kNoLine, 2400, 7, 3, 0, 0, 0, {}, 0, 3, "Fdocs/x.txt\r\r", {}, 0,
       "\adocs/x.txt"},
      {"LIMITS.CTL missing", "-", 2400, 7, 3, 0, 0, 0, {}, 0, 3, "F\r", {}, 0,
       "\aLIMITS.CTL not found! Please notify sysop!"},
      {"a sixth flag", nullptr, 2400, 7, 3, 0, 0, 0,
       {{1, "A"}, {1, "B"}, {1, "C"}, {1, "D"}, {1, "E"}}, 9, 3, "Fx\r",
       {{1, "A"}, {1, "B"}, {1, "C"}, {1, "D"}, {1, "E"}}, 9,
       "The Maximum of 5 files have already been flagged! - Press a key"},
      // Ratios.
      {"10 downloads for 1 upload against a file ratio of 10", kEightWords, 2400, 10, 1, 0, 0,
       0, {}, 0, 3, "Fx\r", {}, 0,
       "\aSorry, you must upload before downloading more files! - Press a key"},
      {"9 downloads for 1 upload pass", kEightWords, 2400, 9, 1, 0, 0, 0, {}, 0, 3,
       "Freadme.txt\r\r", {{3, "readme.txt"}}, 2, ""},
      {"no uploads count as one", kEightWords, 2400, 10, 0, 0, 0, 0, {}, 0, 3, "Fx\r", {}, 0,
       "Sorry, you must upload"},
      {"a kilobyte ratio of 5.5 reached", nullptr, 2400, 1, 1, 1100, 200, 0, {}, 0, 3, "Fx\r",
       {}, 0, "Sorry, you must upload"},
      {"a kilobyte ratio just under 5.5", nullptr, 2400, 1, 1, 1099, 200, 0, {}, 0, 3,
       "Freadme.txt\r\r", {{3, "readme.txt"}}, 2, ""},
      // The daily limit by speed.
      {"2400 bps, four words: word 4 (4 + 197 > 200)", kFourWords, 2400, 7, 3, 0, 0, 4, {}, 0, 1,
       "Fpkz204g.exe\rx\r", {}, 0,
       "\aSorry, that file would put you over your daily K-byte limit! - Press a key"},
      {"2400 bps, four words: exactly at the limit (3 + 197)", kFourWords, 2400, 7, 3, 0, 0, 3,
       {}, 0, 1, "Fpkz204g.exe\r\r", {{1, "pkz204g.exe"}}, 197, ""},
      {"2400 bps, nine words: word 5, flagged kilobytes count (804 + 197 > 1000)", nullptr,
       2400, 7, 3, 0, 0, 0, {{2, "CHESS.ZIP"}}, 804, 1, "Fpkz204g.exe\rx\r",
       {{2, "CHESS.ZIP"}}, 804, "over your daily K-byte limit"},
      {"300 bps: word 3 (500)", nullptr, 300, 7, 3, 0, 0, 304, {}, 0, 1, "Fpkz204g.exe\rx\r", {},
       0, "over your daily K-byte limit"},
      {"9600 bps: word 7 (2000)", nullptr, 9600, 7, 3, 0, 0, 1803, {}, 0, 1, "Fpkz204g.exe\r\r",
       {{1, "pkz204g.exe"}}, 197, ""},
      {"19200 bps: no daily limit", nullptr, 19200, 7, 3, 0, 0, 60000, {}, 0, 1,
       "Fpkz204g.exe\r\r", {{1, "pkz204g.exe"}}, 197, ""},
      // Unflagging.
      {"by substring, case ignored; the kilobytes go down", nullptr, 2400, 7, 3, 0, 0, 0,
       kFourFlagged, kFourFlaggedKb, 3, "Utxt\r\r", {{1, "PKZ204G.EXE"}, {1, "LIST90.ZIP"}},
       197 + 128, "PKZ204G.EXE README.TXT LIST90.ZIP QWKSPEC.TXT \r\n"},
      {"* unflags all and resets the kilobytes", nullptr, 2400, 7, 3, 0, 0, 0, kFourFlagged, 999,
       3, "U*\r\r", {}, 0, "File name to unflag (or * to unflag all files)? "},
      {"an empty answer unflags nothing", nullptr, 2400, 7, 3, 0, 0, 0, kFourFlagged,
       kFourFlaggedKb, 3, "U\r\r", kFourFlagged, kFourFlaggedKb, ""},
      {"a file flagged without the limit check never takes the kilobytes below 0", nullptr, 2400,
       7, 3, 0, 0, 0, {{3, "README.ZIP"}, {1, "PKZ204G.EXE"}}, 0, 3, "Upkz\r\r",
       {{3, "README.ZIP"}}, 0, ""},
      {"the rest keep their order and a new flag goes last", nullptr, 2400, 7, 3, 0, 0, 0,
       kFourFlagged, kFourFlaggedKb, 2, "Ureadme\rFchess.zip\r\r",
       {{1, "PKZ204G.EXE"}, {1, "LIST90.ZIP"}, {3, "QWKSPEC.TXT"}, {2, "chess.zip"}},
       kFourFlaggedKb - 2 + 60, ""},
  };
  // Cases share one session and one LIMITS.CTL. Each field is therefore set afresh, or a flag list
  // or limits file left by an earlier case would leak into the next.
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.limits == nullptr) {
      test::MakeFile(LimitsPath(), demo_limits_);
    } else if (std::string_view(c.limits) == "-") {
      ::unlink(LimitsPath().c_str());
    } else {
      test::MakeFile(LimitsPath(), c.limits);
    }
    ExitInfo& info = session_->exit_info;
    info.SetBaudRate(c.baud);
    info.SetDownloads(c.downloads);
    info.SetUploads(c.uploads);
    info.SetDownloadKb(c.download_kb);
    info.SetUploadKb(c.upload_kb);
    info.SetTodayDownloadKb(c.today_kb);
    session_->packet.flagged = c.flagged;
    session_->packet.flagged_kb = c.flagged_kb;
    // Shown text is searched only from here, so an earlier case's message cannot satisfy this one.
    // An empty `shown` is found at `from` itself.
    const std::size_t from = transcript_.size();

    // The "never below 0" case removes PKZ204G.EXE (197 KB) from a total of 0. Its expected 0
    // shows the unsigned 16-bit count is held at 0 instead of wrapping.
    EXPECT_EQ(Prompt(c.area, c.keys), '\r');
    EXPECT_EQ(session_->packet.flagged, c.expected);
    EXPECT_EQ(session_->packet.flagged_kb, c.expected_kb);
    EXPECT_NE(transcript_.find(c.shown, from), std::string::npos) << transcript_.substr(from);
  }
}

TEST_F(FileFlagsTest, MorePromptTakesEnterYAndNAndErasesItself) {
  std::string erase;
  for (std::size_t i = 0; i < kMore.size(); ++i) erase += "\b \b";
  // 'x' and '?' are not answers and are ignored. A lower-case y comes back as 'Y', and Enter comes
  // back as '\r'.
  const std::vector<std::pair<const char*, char>> answers = {{"x\r", '\r'}, {"?y", 'Y'},
                                                             {"n", 'N'}};
  for (const auto& [keys, key] : answers) {
    SCOPED_TRACE(keys);
    const std::size_t from = transcript_.size();
    EXPECT_EQ(Prompt(1, keys), key);
    EXPECT_NE(transcript_.find(std::string(kMore), from), std::string::npos);
    // The prompt is erased only after the answer, so the transcript must end with the erase
    // sequence.
    EXPECT_TRUE(transcript_.ends_with(erase)) << transcript_.substr(from);
  }
}

TEST_F(FileFlagsTest, DownloadListHoldsTheDosPathsOfTheFlaggedFilesThatExist) {
  session_->packet.flagged = {{1, "PKZ204G.EXE"},         {2, "nothere.zip"},
                              {3, "readme.txt"},          {1, "..\\GAMES\\TETRIS.ZIP"},
                              {2, "TETRIS.ZIP"}};
  // Twice, as after a transfer that failed: the counts are not added up.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    const std::size_t from = transcript_.size();
    // The second pass expects the same three files and 197 + 2 + 29 = 228 KB. So files_sent and
    // kb_sent are set on each run, not added to.
    Run(WriteDownloadList);
    EXPECT_EQ(ReadFile(drive_ / "RA/DL_LIST"),
              "C:\\FILES\\UTILS\\PKZ204G.EXE\r\n"
              "C:\\FILES\\DOCS\\readme.txt\r\n"
              "C:\\FILES\\GAMES\\TETRIS.ZIP\r\n");
    EXPECT_EQ(session_->packet.send_list,
              (std::vector<std::string>{Area("UTILS/PKZ204G.EXE"), Area("DOCS/README.TXT"),
                                        Area("GAMES/TETRIS.ZIP")}));
    EXPECT_EQ(session_->packet.files_sent, 3);
    EXPECT_EQ(session_->packet.kb_sent, 197 + 2 + 29);
    const std::string shown = transcript_.substr(from);
    EXPECT_NE(shown.find("nothere.zip not found!\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("..\\GAMES\\TETRIS.ZIP not found!\r\n"), std::string::npos) << shown;
  }
  // Nothing flagged: an empty list, nothing to send.
  session_->packet.flagged.clear();
  // With nothing flagged, DL_LIST is still written, as an empty file, and the send list and file
  // count drop to empty and 0.
  Run(WriteDownloadList);
  EXPECT_EQ(ReadFile(drive_ / "RA/DL_LIST"), "");
  EXPECT_TRUE(session_->packet.send_list.empty());
  EXPECT_EQ(session_->packet.files_sent, 0);
}

TEST_F(FileFlagsTest, DownloadListLivesInTheRaDirectoryOrElseTheSystemDirectory) {
  ::setenv("RA", "C:\\BOARD", 1);
  EXPECT_EQ(DownloadListPath(*session_), "C:\\BOARD\\DL_LIST");
  ::unsetenv("RA");
  EXPECT_EQ(DownloadListPath(*session_), "C:\\RA\\DL_LIST");
}

}  // namespace
}  // namespace ostrel

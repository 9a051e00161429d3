// End-to-end runs of the new-mail listing (menu key L) on demo boards: the
// boards listed and their counts against counts the test makes itself from
// the board's files, and the S abort back to the menu.
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/board.hpp"
#include "formats/board_access.hpp"
#include "formats/door_user.hpp"
#include "formats/exit_info.hpp"
#include "platform/ascii_case.hpp"
#include "tests/door/door_run.hpp"
#include "tests/door/known_caller_board.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

using test::DoorRun;
using test::DoorRunOptions;
using test::TempDir;

constexpr std::string_view kPrompt = "Ostrel Command? ";

using test::ReadFile;

int Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// What the caller was sent, without the ANSI sequences.
std::string PlainText(std::string_view sent) {
  std::string plain;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == '\x1b' && i + 1 < sent.size() && sent[i + 1] == '[') {
      i += 2;
      while (i < sent.size() && !IsAsciiLetter(sent[i])) ++i;
      continue;
    }
    plain += sent[i];
  }
  return plain;
}

// A remote ANSI caller already known to the door, on a demo board.
struct ListingBoard : test::KnownCallerBoard {
  // The counts the listing must show, from the files: boards with a name,
  // selected in the caller's OSUSER.DAT record and readable for the caller;
  // for each, its entries of MSGIDX.BBS from the end backwards while their
  // number is above the caller's LASTREAD.BBS pointer.
  [[nodiscard]] std::map<int, int> ExpectedCounts() const {
    const std::string index = ReadFile(drive / "RA/MSGBASE/MSGIDX.BBS");
    const std::string pointers = ReadFile(drive / "RA/MSGBASE/LASTREAD.BBS");
    ExitInfo exit_info;
    std::memcpy(exit_info.bytes.data(), ReadFile(drive / "RA/NODE1/EXITINFO.BBS").data(),
                ExitInfo::kSize);
    DoorUser user;
    std::memcpy(user.bytes.data(), ReadFile(drive / "OSTREL/OSUSER.DAT").data(), DoorUser::kSize);
    BoardTable boards;
    EXPECT_EQ(LoadBoardTable(drive / "RA/MESSAGES.RA", boards).status, BoardTableStatus::kOk);
    CallerAccess caller;
    caller.security_level = kDemoCallerSecurity;
    for (int set = 0; set < ExitInfo::kFlagSets; ++set) {
      caller.flags[static_cast<std::size_t>(set)] = exit_info.Flags(set);
    }
    const std::size_t pointer_base = 400 * static_cast<std::size_t>(exit_info.UserRecord());

    std::map<int, int> counts;
    for (int board = 1; board <= kMaxBoards; ++board) {
      if (!boards[board].Defined() || !user.Selected(board)) continue;
      if (!CheckBoardAccess(boards, board, caller).MayRead) continue;
      const int last_read = Word(pointers, pointer_base + 2 * (board - 1));
      int count = 0;
      for (std::size_t at = index.size() / 3; at-- > 0;) {
        if (static_cast<std::uint8_t>(index[3 * at + 2]) != board) continue;
        const auto number = static_cast<std::int16_t>(Word(index, 3 * at));
        if (number <= last_read) break;
        ++count;
      }
      counts[board] = count;
    }
    return counts;
  }

};

void ToMenu(DoorRun& run) {
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 1)) << run.ScreenDump();
}

TEST(NewMailListing, ShowsEachSelectedReadableBoardWithItsNewMessagesAndTheTotal) {
  ListingBoard board;
  DoorRun run(board.Run());
  ToMenu(run);
  run.Send("L");
  ASSERT_TRUE(run.WaitForTranscript("Total New Messages")) << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2)) << run.ScreenDump();
  run.Send("Q");
  ASSERT_EQ(run.Wait(), 0) << run.ConsoleErr();

  const std::string plain = PlainText(run.Transcript());
  const std::size_t heading = plain.find(" #  Board Name                       New Msgs\r\n");
  ASSERT_NE(heading, std::string::npos) << plain;
  static const std::regex kBoardLine("([ 0-9]{3}) (.{29})     ([ 0-9]{5})\r\n");
  std::map<int, int> shown;
  int sum = 0;
  const std::string listing = plain.substr(heading, plain.find("Total New Messages") - heading);
  for (std::sregex_iterator it(listing.begin(), listing.end(), kBoardLine), end; it != end; ++it) {
    const int number = std::stoi((*it)[1]);
    shown[number] = std::stoi((*it)[3]);
    sum += shown[number];
  }
  const std::map<int, int> expected = board.ExpectedCounts();
  EXPECT_EQ(shown, expected);
  // The demo caller has new mail in more than one board, and some boards
  // are only partly read.
  EXPECT_GE(expected.size(), 3u);
  EXPECT_GT(sum, 0);
  EXPECT_NE(plain.find(fmt::format("    Total New Messages               {:>6}\r\n", sum)),
            std::string::npos);
}

TEST(NewMailListing, STypedDuringTheListingReturnsToTheMenuWithoutTheTotal) {
  ListingBoard board;
  DoorRun run(board.Run());
  ToMenu(run);
  // The S is waiting before the first board is looked at. (Arriving while
  // the menu still echoes the L, it stops that output as a menu key, and
  // the listing's heading may then not be sent either.)
  const std::size_t welcome_prompts = run.TranscriptCount("<Press Enter>");
  run.Send("LS");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2)) << run.ScreenDump();
  EXPECT_EQ(run.Transcript().find("Total New Messages"), std::string::npos);
  EXPECT_EQ(run.TranscriptCount("<Press Enter>"), welcome_prompts);
  EXPECT_FALSE(std::regex_search(PlainText(run.Transcript()), std::regex("  1 .{29}     ")));
  run.Send("Q");
  EXPECT_EQ(run.Wait(), 0) << run.ConsoleErr();
}

}  // namespace
}  // namespace ostrel

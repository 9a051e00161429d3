// End-to-end runs of conference selection (menu command C) on demo boards:
// the page as the caller sees it, with and without ANSI, switching and
// configuring conferences, select and deselect all, paging at the edges,
// and the OSUSER.DAT, LASTREAD.BBS bytes the answers write.
//
// The demo caller (level 50, flag A1) may read boards 1-8, 11 and 12 of the
// hand-made ones: 9 needs level 100 and 10 flag A2. Boards 1 and 2 are
// required. The known caller has 1, 2, 5, 7 with all mail and 3 with the
// caller's mail only.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/door_config.hpp"
#include "formats/door_user.hpp"
#include "formats/exit_info.hpp"
#include "formats/msg_records.hpp"
#include "platform/bytes.hpp"
#include "tests/door/door_run.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

using test::ByteVec;
using test::DoorRun;
using test::DoorRunOptions;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

constexpr std::string_view kPrompt = "Toggle which Conference? (ENTER to Exit) ";
// What the transcript holds of it even with colours between its parts.
constexpr std::string_view kPromptStart = "Toggle which Conference? ";
const std::vector<int> kReadable = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12};

template <typename Record>
Record ReadRecordAt(const std::string& path, std::size_t index) {
  const ByteVec data = ReadBytes(path).value_or(ByteVec{});
  Record record;
  const std::size_t at = index * Record::kSize;
  EXPECT_GE(data.size(), at + Record::kSize) << path;
  if (data.size() >= at + Record::kSize) {
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), Record::kSize,
                record.bytes.begin());
  }
  return record;
}

template <typename Record>
void WriteRecordAt(const std::string& path, std::size_t index, const Record& record) {
  ByteVec data = ReadBytes(path).value_or(ByteVec{});
  std::copy(record.bytes.begin(), record.bytes.end(),
            data.begin() + static_cast<std::ptrdiff_t>(index * Record::kSize));
  WriteBytes(path, data);
}

struct ConfBoard {
  explicit ConfBoard(bool ansi, bool known_caller = true, int message_boards = 12) {
    DemoBoardOptions options;
    options.local = false;
    options.baud = 2400;
    options.ansi = ansi;
    options.known_caller = known_caller;
    options.message_boards = message_boards;
    demo = BuildDemoBoard(drive.Path(), options);
  }

  std::string Path(const std::string& rel) const { return drive / rel; }
  std::string UsersPath() const { return Path("OSTREL/OSUSER.DAT"); }
  std::string LastReadPath() const { return Path("RA/MSGBASE/LASTREAD.BBS"); }

  DoorRunOptions Run() const {
    DoorRunOptions run;
    run.args = {demo.config_path};
    run.cwd = cwd.Path();
    run.env = {demo.env.begin(), demo.env.end()};
    return run;
  }

  DoorUser User() const { return ReadRecordAt<DoorUser>(UsersPath(), 0); }
  LastReadRecord Pointers() const {
    return ReadRecordAt<LastReadRecord>(LastReadPath(), kDemoCallerUserRecord);
  }
  void SetPointer(int board, std::uint16_t value) {
    LastReadRecord record = Pointers();
    record.SetLastRead(board, value);
    WriteRecordAt(LastReadPath(), kDemoCallerUserRecord, record);
  }
  void SetScreenLength(std::uint16_t lines) {
    ExitInfo exit_info = ReadRecordAt<ExitInfo>(Path("RA/NODE1/EXITINFO.BBS"), 0);
    exit_info.SetScreenLength(lines);
    WriteRecordAt(Path("RA/NODE1/EXITINFO.BBS"), 0, exit_info);
  }
  void ChangeConfig(const std::function<void(DoorConfig&)>& change) {
    DoorConfig config = ReadRecordAt<DoorConfig>(demo.config_path, 0);
    change(config);
    WriteRecordAt(demo.config_path, 0, config);
  }
  std::uint16_t MessagesOn(int board) const {
    return ReadRecordAt<MsgInfoRecord>(Path("RA/MSGBASE/MSGINFO.BBS"), 0).TotalOnBoard(board);
  }
  // Marks messages of `board` in MSGIDX.BBS deleted (number -1): the
  // newest `count` of them, or all of them.
  void DeleteNewest(int board, int count = 1 << 30) {
    ByteVec index = ReadBytes(Path("RA/MSGBASE/MSGIDX.BBS")).value_or(ByteVec{});
    for (std::size_t at = index.size() / 3; at-- > 0 && count > 0;) {
      if (index[3 * at + 2] != board) continue;
      index[3 * at] = 0xFF;
      index[3 * at + 1] = 0xFF;
      --count;
    }
    WriteBytes(Path("RA/MSGBASE/MSGIDX.BBS"), index);
  }
  // The newest message of the board that is not deleted, from MSGIDX.BBS.
  int HighOn(int board) const {
    const ByteVec index = ReadBytes(Path("RA/MSGBASE/MSGIDX.BBS")).value_or(ByteVec{});
    for (std::size_t at = index.size() / 3; at-- > 0;) {
      const int number = static_cast<std::int16_t>(index[3 * at] | (index[3 * at + 1] << 8));
      if (index[3 * at + 2] == board && number > 0) return number;
    }
    return 0;
  }

  TempDir drive;
  TempDir cwd;
  DemoBoard demo;
};

// The flags of one per-board array of a record, as the list of boards set.
std::vector<int> BoardsWith(const DoorUser& user, bool (DoorUser::*flag)(int) const) {
  std::vector<int> boards;
  for (int b = 1; b <= 200; ++b) {
    if ((user.*flag)(b)) boards.push_back(b);
  }
  return boards;
}

// Pumps output until `text` arrives after transcript position `from`.
bool WaitForNew(DoorRun& run, std::size_t from, std::string_view text, int timeout_ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (run.Transcript().find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    (void)run.WaitForTranscript("\x01\x02 never sent", 20);
  }
  return true;
}

// Sends `keys` and waits for `text` to be sent afterwards.
bool SendAndWait(DoorRun& run, std::string_view keys, std::string_view text) {
  const std::size_t from = run.Transcript().size();
  run.Send(keys);
  return WaitForNew(run, from, text);
}

// From the start of the call to the first prompt of conference selection.
void EnterSelection(DoorRun& run, bool ansi) {
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen("Ostrel Command? ")) << run.ScreenDump();
  if (!ansi) {
    ASSERT_TRUE(SendAndWait(run, "C", "(Y/n)? ")) << run.ScreenDump();
    run.Send("N");
  } else {
    run.Send("C");
  }
  ASSERT_TRUE(run.WaitForScreen(kPrompt)) << run.ScreenDump();
}

// Enter leaves selection; G logs off.
void LeaveAndLogOff(DoorRun& run) {
  ASSERT_TRUE(SendAndWait(run, "\r", "Ostrel Command? ")) << run.ScreenDump();
  run.Send("G");
  ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut() << run.ConsoleErr();
}

std::string Cells(const DoorRun& run, int column, int row, int count) {
  return run.Screen().TextAt(column, row, count);
}

// A caller without ANSI gets a form feed before each page: the screen as
// such a terminal shows it is what came after the last one.
std::unique_ptr<TextScreen> PlainScreen(const DoorRun& run) {
  auto screen = std::make_unique<TextScreen>();
  AnsiParser parser(*screen);
  const std::string& sent = run.Transcript();
  const std::size_t form_feed = sent.rfind('\f');
  parser.Feed(std::string_view(sent).substr(form_feed == std::string::npos ? 0 : form_feed + 1));
  return screen;
}

// An entry as the page shows it, left half (39 characters with the blank
// before a right entry taken off).
std::string Entry(int board, char mark, std::string_view name, int pointer, bool own,
                  bool required) {
  return fmt::format("{:>3}{}{:<27.27}{:>5}{}{}", board, mark, name, pointer, own ? 'Y' : ' ',
                     required ? 'F' : ' ');
}

TEST(ConfSelect, AnsiPageListsReadableConferencesTwoToALine) {
  ConfBoard board(true);
  const ByteVec users_before = ReadBytes(board.UsersPath()).value();
  const LastReadRecord pointers = board.Pointers();
  DoorRun run(board.Run());
  EnterSelection(run, true);

  EXPECT_EQ(run.Screen().RowText(1).substr(0, 76),
            " #  Conf Name              Last Read    #  Conf Name              Last Read ");
  EXPECT_EQ(run.Screen().RowText(2).substr(0, 77),
            std::string(69, '\xC4') + "Page 1" + std::string(2, '\xC4'));
  EXPECT_EQ(run.Screen().At(70, 2).attribute, MakeAttribute(kLightMagenta));

  // Ten readable boards: five lines from row 3, left then right.
  const std::vector<std::pair<int, char>> expected = {{1, '*'}, {2, '*'},  {3, '#'}, {4, ' '},
                                                      {5, '*'}, {6, ' '},  {7, '*'}, {8, ' '},
                                                      {11, ' '}, {12, ' '}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto [b, mark] = expected[i];
    const int row = 3 + static_cast<int>(i / 2);
    const int column = i % 2 == 0 ? 1 : 40;
    const std::string names[] = {"", "General Chat", "Sysop Announcements", "Private Mail",
                                 "FidoNet Netmail", "FidoNet Sysops Echo", "Anonymous Corner",
                                 "Programmers Echo", "Hardware Talk", "", "",
                                 "Retro Computing and Vintage Hardware Area", "Games"};
    EXPECT_EQ(Cells(run, column, row, 38),
              Entry(b, mark, names[b], pointers.LastRead(b), false, b <= 2))
        << "board " << b << "\n" << run.ScreenDump();
  }
  EXPECT_EQ(run.Screen().At(4, 3).attribute, MakeAttribute(kLightGreen));
  EXPECT_EQ(run.Screen().At(38, 3).attribute, MakeAttribute(kYellow));
  // Boards 9 and 10 are not listed; the rest of the 13 entry lines is blank.
  EXPECT_EQ(run.RowOf("Cosysops"), 0);
  EXPECT_EQ(run.RowOf("Flag A2"), 0);
  for (int row = 8; row <= 15; ++row) EXPECT_EQ(run.Screen().RowText(row), std::string(80, ' '));
  EXPECT_EQ(run.Screen().RowText(16).substr(0, 78), std::string(77, '\xC4') + " ");
  const std::string legend = "* = All mail    @ = Your mail & mail to All    # = Your mail only";
  const std::string letters = "(S)elect All, (D)eselect All, (N)ext Page, (P)revious Page";
  EXPECT_EQ(run.Screen().RowText(17).substr(0, legend.size() + 1), legend + " ");
  EXPECT_EQ(run.Screen().RowText(18).substr(0, letters.size() + 1), letters + " ");
  EXPECT_EQ(run.RowOf(kPrompt), 19);
  EXPECT_NE(run.Transcript().find("\x1b[1;1f"), std::string::npos);

  // Enter alone leaves without writing the record.
  LeaveAndLogOff(run);
  EXPECT_EQ(ReadBytes(board.UsersPath()).value(), users_before);
}

TEST(ConfSelect, RequiredConferenceStaysOnAndIsConfiguredWithAllMail) {
  ConfBoard board(true);
  DoorRun run(board.Run());
  EnterSelection(run, true);

  // Board 1 is required: typing it configures it without the mode question.
  ASSERT_TRUE(SendAndWait(run, "1\r", "Input New Pointer [")) << run.ScreenDump();
  EXPECT_EQ(run.RowOf(fmt::format("Conference 1 contains {} messages", board.MessagesOn(1))),
            17);
  EXPECT_EQ(run.RowOf(fmt::format("High message number is {}", board.HighOn(1))), 18);
  EXPECT_EQ(run.RowOf("Configure Conference for"), 0);
  EXPECT_NE(run.Transcript().find("WAIT!\b\b\b\b\b"), std::string::npos);
  ASSERT_TRUE(SendAndWait(run, "\r", "(y/N)? "));
  ASSERT_TRUE(SendAndWait(run, "y", kPromptStart)) << run.ScreenDump();

  const std::uint16_t pointer = board.Pointers().LastRead(1);
  EXPECT_EQ(Cells(run, 1, 3, 38), Entry(1, '*', "General Chat", pointer, true, true));
  // Everything of the configuration is gone again; the prompt is whole.
  EXPECT_EQ(run.RowOf("Conference 1 contains"), 0);
  EXPECT_EQ(run.RowOf(kPrompt), 19);

  DoorUser user = board.User();
  EXPECT_TRUE(user.Selected(1) && user.AllMail(1) && !user.PersonalOnly(1) && user.OwnMail(1));

  // Deselect all keeps the required boards and their marks.
  ASSERT_TRUE(SendAndWait(run, "D\r", "\x1b[19;42f")) << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen(kPrompt));
  EXPECT_EQ(Cells(run, 1, 3, 38), Entry(1, '*', "General Chat", pointer, true, true));
  EXPECT_EQ(Cells(run, 40, 3, 38).substr(3, 1), "*");
  EXPECT_EQ(Cells(run, 1, 4, 4), "  3 ");
  EXPECT_EQ(Cells(run, 40, 4, 4), "  4 ");
  EXPECT_EQ(Cells(run, 1, 6, 4), "  7 ") << run.ScreenDump();
  LeaveAndLogOff(run);

  user = board.User();
  EXPECT_EQ(BoardsWith(user, &DoorUser::Selected), (std::vector<int>{1, 2}));
  EXPECT_EQ(BoardsWith(user, &DoorUser::AllMail), (std::vector<int>{1, 2}));
  EXPECT_EQ(BoardsWith(user, &DoorUser::PersonalOnly), std::vector<int>{});
  // Own mail is kept for a required board.
  EXPECT_EQ(BoardsWith(user, &DoorUser::OwnMail), (std::vector<int>{1}));
}

TEST(ConfSelect, BoardTheCallerMayNotReadChangesNothing) {
  ConfBoard board(true);
  DoorRun run(board.Run());
  EnterSelection(run, true);
  const std::string before = run.ScreenDump();

  static const std::regex kMove("\x1b\\[([0-9]+);([0-9]+)f");
  for (const char* typed : {"9\r", "10\r", "abc\r", "0\r"}) {
    const std::size_t from = run.Transcript().size();
    run.Send(typed);
    ASSERT_TRUE(WaitForNew(run, from, kPromptStart)) << typed;
    // Only the prompt's rows were written to.
    const std::string sent = run.Transcript().substr(from);
    for (std::sregex_iterator it(sent.begin(), sent.end(), kMove), end; it != end; ++it) {
      EXPECT_GE(std::stoi((*it)[1]), 17) << typed;
    }
  }
  ASSERT_TRUE(run.WaitForScreen(kPrompt));
  EXPECT_EQ(run.ScreenDump(), before);
  LeaveAndLogOff(run);

  const DoorUser user = board.User();
  EXPECT_EQ(BoardsWith(user, &DoorUser::Selected), (std::vector<int>{1, 2, 3, 5, 7}));
}

TEST(ConfSelect, AnsiSelectAllThenDeselectAll) {
  ConfBoard board(true);
  DoorRun run(board.Run());
  EnterSelection(run, true);

  DoorUser expected = board.User();
  ASSERT_TRUE(SendAndWait(run, "S\r", "conferences (y/N)? ")) << run.ScreenDump();
  ASSERT_TRUE(SendAndWait(run, "Y", "\x1b[19;42f")) << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen(kPrompt));
  for (int row = 3; row <= 7; ++row) {
    EXPECT_EQ(run.Screen().At(4, row).code, '*') << run.ScreenDump();
    EXPECT_EQ(run.Screen().At(43, row).code, '*') << run.ScreenDump();
    EXPECT_EQ(run.Screen().At(37, row).code, 'Y');
    EXPECT_EQ(run.Screen().At(76, row).code, 'Y');
  }
  EXPECT_EQ(run.Screen().RowText(8), std::string(80, ' '));
  DoorUser user = board.User();
  EXPECT_EQ(BoardsWith(user, &DoorUser::Selected), kReadable);
  EXPECT_EQ(BoardsWith(user, &DoorUser::AllMail), kReadable);
  EXPECT_EQ(BoardsWith(user, &DoorUser::PersonalOnly), std::vector<int>{});
  // Own mail is set for every board, read or not; nothing else changed.
  for (int b = 1; b <= 200; ++b) {
    const bool take = std::find(kReadable.begin(), kReadable.end(), b) != kReadable.end();
    expected.SetSelected(b, take);
    expected.SetAllMail(b, take);
    expected.SetPersonalOnly(b, false);
    expected.SetOwnMail(b, true);
  }
  EXPECT_EQ(user.bytes, expected.bytes);

  ASSERT_TRUE(SendAndWait(run, "D\r", "\x1b[19;42f")) << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen(kPrompt));
  EXPECT_EQ(Cells(run, 1, 3, 4), "  1*");
  EXPECT_EQ(Cells(run, 37, 3, 2), "YF");
  EXPECT_EQ(Cells(run, 40, 3, 4), "  2*");
  EXPECT_EQ(Cells(run, 76, 3, 2), "YF");
  for (int row = 4; row <= 7; ++row) {
    EXPECT_EQ(run.Screen().At(4, row).code, ' ');
    EXPECT_EQ(run.Screen().At(43, row).code, ' ');
    EXPECT_EQ(run.Screen().At(37, row).code, ' ');
    EXPECT_EQ(run.Screen().At(76, row).code, ' ');
  }
  LeaveAndLogOff(run);
  user = board.User();
  EXPECT_EQ(BoardsWith(user, &DoorUser::Selected), (std::vector<int>{1, 2}));
  EXPECT_EQ(BoardsWith(user, &DoorUser::OwnMail), (std::vector<int>{1, 2}));
}

TEST(ConfSelect, PlainCallerConfiguresAConferenceAndSeesThePageAgain) {
  ConfBoard board(false);
  const int high = board.HighOn(4);
  ASSERT_GT(high, 7);
  DoorRun run(board.Run());
  EnterSelection(run, false);
  EXPECT_EQ(PlainScreen(run)->RowText(2).substr(0, 77),
            std::string(69, '-') + "Page 1" + std::string(2, '-'));
  // Nothing but the ANSI offer's two cursor moves went out with ANSI codes.
  EXPECT_EQ(run.Transcript().find("\x1b[", run.Transcript().find("Conf Name")),
            std::string::npos);

  // A mode key other than 1, 2 or 3 means all mail.
  ASSERT_TRUE(SendAndWait(run, "4\r", "Your mail only? ")) << run.ScreenDump();
  ASSERT_TRUE(SendAndWait(run, "x", "for no change: ")) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas("Your mail only? X"));
  ASSERT_TRUE(SendAndWait(run, "7\r", "(y/N)? "));
  std::size_t from = run.Transcript().size();
  run.Send("n");
  ASSERT_TRUE(WaitForNew(run, from, std::string(kPrompt)));
  // The page came again on a cleared screen, with the new entry.
  EXPECT_NE(run.Transcript().find("\f", from), std::string::npos);
  EXPECT_EQ(PlainScreen(run)->TextAt(40, 4, 38), Entry(4, '*', "FidoNet Netmail", 7, false, false))
      << run.ScreenDump();
  DoorUser user = board.User();
  EXPECT_TRUE(user.Selected(4) && user.AllMail(4) && !user.PersonalOnly(4) && !user.OwnMail(4));
  EXPECT_EQ(board.Pointers().LastRead(4), 7);

  // Mode 3, and a pointer above the high message number is cut to it; mode
  // 1 and a pointer that is no number gives 0.
  ASSERT_TRUE(SendAndWait(run, "4\r", std::string(kPrompt)));  // off again
  EXPECT_FALSE(board.User().Selected(4));
  ASSERT_TRUE(SendAndWait(run, "4\r", "Your mail only? "));
  ASSERT_TRUE(SendAndWait(run, "3", "for no change: "));
  ASSERT_TRUE(SendAndWait(run, "30000\r", "(y/N)? "));
  ASSERT_TRUE(SendAndWait(run, "Y", std::string(kPrompt)));
  user = board.User();
  EXPECT_TRUE(user.Selected(4) && !user.AllMail(4) && user.PersonalOnly(4) && user.OwnMail(4));
  EXPECT_EQ(board.Pointers().LastRead(4), high);
  EXPECT_EQ(PlainScreen(run)->TextAt(40, 4, 38), Entry(4, '#', "FidoNet Netmail", high, true, false));

  ASSERT_TRUE(SendAndWait(run, "6\r", "Your mail only? "));
  ASSERT_TRUE(SendAndWait(run, "1", "for no change: "));
  ASSERT_TRUE(SendAndWait(run, "1x\r", "(y/N)? "));
  ASSERT_TRUE(SendAndWait(run, "\r", std::string(kPrompt)));
  user = board.User();
  EXPECT_TRUE(user.Selected(6) && !user.AllMail(6) && !user.PersonalOnly(6));
  EXPECT_EQ(board.Pointers().LastRead(6), 0);
  EXPECT_EQ(PlainScreen(run)->TextAt(40, 5, 4), "  6@");

  // Three characters at most: the fourth rings the bell.
  ASSERT_TRUE(SendAndWait(run, "1234", "\a"));
  EXPECT_NE(PlainScreen(run)->RowText(19).find(std::string(kPrompt) + "123"), std::string::npos);
  run.Send("\b\b\b\b");
  LeaveAndLogOff(run);
}

TEST(ConfSelect, NewCallerStartsNewUserSubtractBelowTheHighMessage) {
  ConfBoard board(true, /*known_caller=*/false);
  board.ChangeConfig([](DoorConfig& c) { c.SetNewUserSubtract(20); });
  board.SetPointer(5, 0);
  board.SetPointer(6, 60000);
  const int high5 = board.HighOn(5);
  ASSERT_GT(high5, 20);
  const ByteVec lastread_before = ReadBytes(board.LastReadPath()).value();
  DoorRun run(board.Run());
  EnterSelection(run, true);

  ASSERT_TRUE(SendAndWait(run, "5\r", "Your mail only? ")) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas(fmt::format("Your last message read is {}", high5 - 20)));
  ASSERT_TRUE(SendAndWait(run, "2", "for no change: "));
  ASSERT_TRUE(SendAndWait(run, "\r", "(y/N)? "));
  ASSERT_TRUE(SendAndWait(run, "n", kPromptStart)) << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen(kPrompt));
  EXPECT_EQ(Cells(run, 1, 5, 38),
            Entry(5, '*', "FidoNet Sysops Echo", high5 - 20, false, false)) << run.ScreenDump();

  // A pointer above the board's high message comes down to it on Enter.
  ASSERT_TRUE(SendAndWait(run, "6\r", "Your mail only? "));
  EXPECT_TRUE(run.ScreenHas("Your last message read is 60000"));
  ASSERT_TRUE(SendAndWait(run, "2", "for no change: "));
  ASSERT_TRUE(SendAndWait(run, "\r", "(y/N)? "));
  ASSERT_TRUE(SendAndWait(run, "n", kPromptStart));

  // The pointers are in the caller's LASTREAD.BBS record, other boards and
  // other users untouched.
  ByteVec expected = lastread_before;
  const std::size_t at = kDemoCallerUserRecord * LastReadRecord::kSize;
  PutU16(std::span(expected).subspan(at), 2 * 4, static_cast<std::uint16_t>(high5 - 20));
  PutU16(std::span(expected).subspan(at), 2 * 5, static_cast<std::uint16_t>(board.HighOn(6)));
  EXPECT_EQ(ReadBytes(board.LastReadPath()).value(), expected);

  // The caller has now been through selection: E gives no reminder.
  ASSERT_TRUE(SendAndWait(run, "\r", "Ostrel Command? "));
  std::size_t from = run.Transcript().size();
  run.Send("E");
  ASSERT_TRUE(WaitForNew(run, from, "Preparing your mail packet"));
  EXPECT_EQ(run.Transcript().find("you must configure", from), std::string::npos);
  // Hung up while the packet is made or sent: the call ends (how it ends
  // depends on where the hang-up is noticed).
  run.HangUp();
  ASSERT_GE(run.Wait(), 0);
  const DoorUser user = board.User();
  EXPECT_EQ(BoardsWith(user, &DoorUser::Selected), (std::vector<int>{1, 2, 5, 6}));
}

TEST(ConfSelect, PointerIsLimitedEvenWhenCountsAreNotShown) {
  ConfBoard board(true);
  board.ChangeConfig([](DoorConfig& c) { c.SetShowMsgCounts(false); });
  const int high = board.HighOn(4);
  DoorRun run(board.Run());
  EnterSelection(run, true);

  const std::size_t from = run.Transcript().size();
  ASSERT_TRUE(SendAndWait(run, "4\r", "Your mail only? ")) << run.ScreenDump();
  EXPECT_EQ(run.Transcript().find("WAIT!", from), std::string::npos);
  EXPECT_EQ(run.Transcript().find("High message number", from), std::string::npos);
  ASSERT_TRUE(SendAndWait(run, "2", "for no change: "));
  ASSERT_TRUE(SendAndWait(run, "9\r", "(y/N)? "));
  ASSERT_TRUE(SendAndWait(run, "n", kPromptStart));
  EXPECT_EQ(board.Pointers().LastRead(4), 9);

  ASSERT_TRUE(SendAndWait(run, "6\r", "Your mail only? "));
  ASSERT_TRUE(SendAndWait(run, "2", "for no change: "));
  ASSERT_TRUE(SendAndWait(run, "65000\r", "(y/N)? "));
  ASSERT_TRUE(SendAndWait(run, "n", kPromptStart));
  EXPECT_EQ(board.Pointers().LastRead(6), board.HighOn(6));
  ASSERT_GT(high, 9);
  LeaveAndLogOff(run);
}

TEST(ConfSelect, HighMessageNumberPassesOverDeletedMessages) {
  ConfBoard board(true);
  const int high_before = board.HighOn(4);
  board.DeleteNewest(4, 1);
  board.DeleteNewest(8);
  const int high4 = board.HighOn(4);
  ASSERT_LT(high4, high_before);
  ASSERT_GT(high4, 0);
  ASSERT_EQ(board.HighOn(8), 0);
  DoorRun run(board.Run());
  EnterSelection(run, true);

  for (auto [typed, high] : {std::pair{"4\r", high4}, std::pair{"8\r", 0}}) {
    ASSERT_TRUE(SendAndWait(run, typed, "Your mail only? ")) << run.ScreenDump();
    EXPECT_TRUE(run.ScreenHas(fmt::format("High message number is {}", high))) << typed;
    ASSERT_TRUE(SendAndWait(run, "2", "for no change: "));
    ASSERT_TRUE(SendAndWait(run, "65000\r", "(y/N)? "));
    // A "Q" here is the question's answer, not a menu command.
    ASSERT_TRUE(SendAndWait(run, "q", kPromptStart));
  }
  EXPECT_EQ(board.Pointers().LastRead(4), high4);
  EXPECT_EQ(board.Pointers().LastRead(8), 0);
  LeaveAndLogOff(run);
}

TEST(ConfSelect, AnsiPagingStopsAtTheLastPage) {
  // Boards 13 to 61 are readable too: 59 entries, 26 to a page.
  ConfBoard board(true, true, 61);
  DoorRun run(board.Run());
  EnterSelection(run, true);
  EXPECT_EQ(Cells(run, 40, 15, 3), " 28");

  // P on page 1 changes nothing but the answer.
  std::size_t from = run.Transcript().size();
  ASSERT_TRUE(SendAndWait(run, "P\r", "\x1b[19;42f"));
  EXPECT_EQ(run.Transcript().find("Page", from), std::string::npos);

  ASSERT_TRUE(SendAndWait(run, "N\r", "Page 2"));
  ASSERT_TRUE(SendAndWait(run, "n\r", "Page 3"));
  ASSERT_TRUE(run.WaitForScreen(kPrompt));
  // 55 to 61: seven entries; the last line's right half is blank.
  EXPECT_EQ(Cells(run, 1, 3, 3), " 55");
  EXPECT_EQ(Cells(run, 1, 6, 3), " 61");
  EXPECT_EQ(Cells(run, 39, 6, 41), std::string(41, ' '));
  EXPECT_EQ(run.Screen().RowText(7), std::string(80, ' '));

  // N on the last page: only the prompt again.
  from = run.Transcript().size();
  ASSERT_TRUE(SendAndWait(run, "N\r", "\x1b[19;42f"));
  EXPECT_EQ(run.Transcript().find("Page", from), std::string::npos);
  EXPECT_TRUE(run.ScreenHas("Page 3"));

  ASSERT_TRUE(SendAndWait(run, "P\r", "Page 2"));
  ASSERT_TRUE(run.WaitForScreen(kPrompt));
  EXPECT_EQ(Cells(run, 1, 3, 3), " 29");
  LeaveAndLogOff(run);
}

TEST(ConfSelect, PlainPagingShowsThePageAgainAtTheEdges) {
  ConfBoard board(false, true, 61);
  DoorRun run(board.Run());
  EnterSelection(run, false);

  // P on page 1 shows page 1 again.
  ASSERT_TRUE(SendAndWait(run, "P\r", "Page 1"));
  ASSERT_TRUE(SendAndWait(run, "N\r", "Page 2"));
  ASSERT_TRUE(SendAndWait(run, "N\r", "Page 3"));
  ASSERT_TRUE(SendAndWait(run, "N\r", "Page 3"));
  ASSERT_TRUE(run.WaitForScreen(kPrompt));
  const auto page = PlainScreen(run);
  EXPECT_EQ(page->TextAt(1, 3, 3), " 55");
  EXPECT_EQ(page->TextAt(70, 2, 6), "Page 3");
  // Each page comes whole with its legend.
  EXPECT_EQ(page->RowText(18).find("(S)elect All, (D)eselect All, (N)ext Page, (P)revious Page"),
            0u);
  LeaveAndLogOff(run);
}

TEST(ConfSelect, NOnPageEightDoesNothing) {
  // A screen of 13 lines leaves 2 entry lines: 4 entries a page.
  ConfBoard board(true, true, 61);
  board.SetScreenLength(13);
  DoorRun run(board.Run());
  EnterSelection(run, true);
  for (int page = 2; page <= 8; ++page) {
    ASSERT_TRUE(SendAndWait(run, "N\r", fmt::format("Page {}", page))) << run.ScreenDump();
  }
  // Page 8 starts with the 29th readable board: 1-8, 11-31.
  ASSERT_TRUE(run.WaitForScreen(kPrompt));
  EXPECT_EQ(Cells(run, 1, 3, 3), " 31");
  const std::size_t from = run.Transcript().size();
  run.Send("N\r");
  ASSERT_TRUE(SendAndWait(run, "\r", "Ostrel Command? "));
  // The answer was written to OSUSER.DAT, but nothing was shown for it.
  EXPECT_EQ(run.Transcript().find("Page", from), std::string::npos);
  run.Send("G");
  ASSERT_EQ(run.Wait(), 0);
}

}  // namespace
}  // namespace ostrel

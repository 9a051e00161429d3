// End-to-end runs of the command menu on demo boards: the caller's option
// commands and the OSUSER.DAT bytes they write, the ANSI toggle and offer,
// the help screen, E's reminder to a new caller, and the last-read pointer
// tools with the LASTREAD.BBS and EXITINFO.BBS bytes they write.
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "formats/door_user.hpp"
#include "formats/exit_info.hpp"
#include "formats/msg_records.hpp"
#include "tests/door/door_run.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

using test::DoorRun;
using test::DoorRunOptions;
using test::TempDir;

constexpr std::string_view kPrompt = "Ostrel Command? ";

using test::ReadFile;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

template <typename Record>
Record RecordAt(const std::string& file, std::size_t number) {
  Record record;
  EXPECT_GE(file.size(), (number + 1) * Record::kSize);
  if (file.size() >= (number + 1) * Record::kSize) {
    std::memcpy(record.bytes.data(), file.data() + number * Record::kSize, Record::kSize);
  }
  return record;
}

// A remote caller on a demo board; the program works in its own directory.
struct MenuBoard {
  explicit MenuBoard(bool known_caller, bool ansi = true) {
    DemoBoardOptions options;
    options.local = false;
    options.baud = 2400;
    options.ansi = ansi;
    options.known_caller = known_caller;
    demo = BuildDemoBoard(drive.Path(), options);
  }

  [[nodiscard]] DoorRunOptions Run() const {
    DoorRunOptions run;
    run.args = {demo.config_path};
    run.cwd = cwd.Path();
    run.env = {demo.env.begin(), demo.env.end()};
    return run;
  }

  [[nodiscard]] std::string UserFile() const { return drive / "OSTREL/OSUSER.DAT"; }
  [[nodiscard]] std::string LastReadFile() const { return drive / "RA/MSGBASE/LASTREAD.BBS"; }
  [[nodiscard]] std::string ExitInfoFile() const { return drive / "RA/NODE1/EXITINFO.BBS"; }
  // The caller's record: the only one in OSUSER.DAT.
  [[nodiscard]] DoorUser User() const { return RecordAt<DoorUser>(ReadFile(UserFile()), 0); }

  TempDir drive;
  TempDir cwd;
  DemoBoard demo;
};

// Through the welcome screen to the first menu.
void ToMenu(DoorRun& run) {
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 1)) << run.ScreenDump();
}

// Sends `keys` and waits for the menu prompt to have come `menus` times.
void ToMenuAgain(DoorRun& run, std::string_view keys, std::size_t menus) {
  run.Send(keys);
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, menus)) << run.ScreenDump();
}

// Lets what is on its way arrive.
void Settle(DoorRun& run) { (void)run.WaitForTranscript("\x01 not sent", 300); }

void Quit(DoorRun& run) {
  run.Send("Q");
  EXPECT_EQ(run.Wait(), 0) << run.ConsoleOut() << run.ConsoleErr();
}

TEST(MenuOptions, EachOptionCommandWritesItsByteOfTheCallerRecord) {
  MenuBoard board(true);
  const DoorUser before = board.User();
  ASSERT_TRUE(before.IncludeBulletins());
  ASSERT_TRUE(before.IncludeNewFiles());
  ASSERT_EQ(before.Protocol(), '1');
  ASSERT_EQ(before.Packer(), '1');
  DoorRun run(board.Run());
  ToMenu(run);
  std::size_t menus = 1;

  run.Send("1");
  ASSERT_TRUE(run.WaitForScreen("Bulletins are now toggled OFF")) << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>"));
  // On disk before the wait for Enter.
  EXPECT_EQ(board.User().bytes[DoorUser::kIncludeBulletins], 0);
  ToMenuAgain(run, "x\r", ++menus);

  run.Send("2");
  ASSERT_TRUE(run.WaitForScreen("New File Scan is now toggled OFF")) << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>"));
  EXPECT_EQ(board.User().bytes[DoorUser::kIncludeNewFiles], 0);
  ToMenuAgain(run, "\r", ++menus);

  run.Send("1");
  ASSERT_TRUE(run.WaitForScreen("Bulletins are now toggled ON")) << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>"));
  EXPECT_EQ(board.User().bytes[DoorUser::kIncludeBulletins], 1);
  ToMenuAgain(run, "\r", ++menus);

  // The packing methods of the board; "4" is no method.
  run.Send("3");
  ASSERT_TRUE(run.WaitForScreen("Choose a Packing Method: ")) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas("1) ZIP"));
  EXPECT_TRUE(run.ScreenHas("2) LHA"));
  EXPECT_TRUE(run.ScreenHas("3) ARJ"));
  ToMenuAgain(run, "4Q3", ++menus);
  EXPECT_EQ(board.User().Packer(), '3');

  // Protocols by slot: the six built-in ones; Enter changes nothing.
  run.Send("t");
  ASSERT_TRUE(run.WaitForScreen("Choose a protocol (Enter for no change): ")) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas("Protocol currently set to Xmodem-1K"));
  const int first = run.RowOf("0) Xmodem");
  ASSERT_NE(first, 0) << run.ScreenDump();
  const char* names[] = {"0) Xmodem", "1) Xmodem-1K", "2) Xmodem-1K-G",
                         "3) Ymodem", "4) Ymodem-G",  "5) Zmodem"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(run.Screen().RowText(first + i).rfind(names[i], 0), 0u) << run.ScreenDump();
  }
  EXPECT_FALSE(run.ScreenHas("6)"));
  ToMenuAgain(run, "Q\r", ++menus);
  EXPECT_EQ(board.User().Protocol(), '1');

  // A digit whose slot is empty is stored all the same.
  run.Send("T");
  ASSERT_TRUE(run.WaitForTranscriptCount("Choose a protocol", 2));
  ToMenuAgain(run, "8", ++menus);
  EXPECT_EQ(board.User().Protocol(), '8');
  run.Send("T");
  ASSERT_TRUE(run.WaitForTranscriptCount("Choose a protocol", 3));
  const int current = run.RowOf("Protocol currently set to");
  ASSERT_NE(current, 0);
  EXPECT_EQ(run.Screen().RowText(current).find_last_not_of(' ') + 1,
            std::string("Protocol currently set to").size());
  ToMenuAgain(run, "\r", ++menus);
  Quit(run);

  // Only the four option bytes changed.
  DoorUser expected = before;
  expected.SetIncludeBulletins(true);
  expected.SetIncludeNewFiles(false);
  expected.SetPacker('3');
  expected.SetProtocol('8');
  EXPECT_EQ(board.User().bytes, expected.bytes);
}

TEST(MenuOptions, AnsiToggleHelpAndEnter) {
  MenuBoard board(true);
  DoorRun run(board.Run());
  ToMenu(run);

  // Off: the light grey reset goes out while ANSI is still on; from then on
  // no escape sequence, and the screen is cleared with a form feed.
  std::size_t mark = run.Transcript().size();
  ToMenuAgain(run, "A", 2);
  std::string part = run.Transcript().substr(mark);
  const std::size_t reset = part.find("\x1b[0;37;40m");
  ASSERT_NE(reset, std::string::npos) << part;
  const std::string after_reset = part.substr(reset + 10);
  EXPECT_EQ(after_reset.find('\x1b'), std::string::npos) << after_reset;
  EXPECT_NE(after_reset.find('\f'), std::string::npos);

  // Enter alone shows the menu again, still without ANSI.
  mark = run.Transcript().size();
  ToMenuAgain(run, "\r", 3);
  EXPECT_EQ(run.Transcript().substr(mark).find('\x1b'), std::string::npos);

  // On again.
  mark = run.Transcript().size();
  ToMenuAgain(run, "a", 4);
  EXPECT_NE(run.Transcript().substr(mark).find("\x1b[2J"), std::string::npos);

  // The help file, named with its extension.
  run.Send("h");
  // The menu clears the screen at once: the help is looked for in what was
  // sent.
  ASSERT_TRUE(run.WaitForTranscript("Ostrel help")) << run.Transcript();
  EXPECT_TRUE(run.WaitForTranscript("C  Choose conferences"));
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 5));
  Quit(run);
}

TEST(MenuOptions, NewCallerIsRemindedAndOfferedAnsiBeforeConferenceSelection) {
  MenuBoard board(false, false);
  DoorRun run(board.Run());
  ToMenu(run);

  run.Send("E");
  // Without ANSI the caller's screen is a plain teletype: the transcript
  // shows the lines.
  ASSERT_TRUE(run.WaitForTranscript(
      "\fAnn, you must configure your conference selections\r\n"
      "before attempting a packet download.\r\n<Press Enter>"))
      << testing::PrintToString(run.Transcript());
  ToMenuAgain(run, "Q\r", 2);

  // The offer to a caller without ANSI: only the two cursor moves are ANSI.
  std::size_t mark = run.Transcript().size();
  run.Send("C");
  ASSERT_TRUE(run.WaitForTranscript("wish to enable ANSI now (Y/n)? ")) << run.Transcript();
  std::string part = run.Transcript().substr(mark);
  EXPECT_NE(part.find("Conference Selection is MUCH faster when ANSI is enabled!\x1b[1;1f"
                      "Upper Left\x1b[5;1fIf the words \"Upper Left\" appear"),
            std::string::npos)
      << part;
  EXPECT_EQ(part.find("\x1b[", part.find("\x1b[5;1f") + 1), std::string::npos);
  // N keeps ANSI off; selection is left with Enter.
  std::size_t menus = run.TranscriptCount(kPrompt);
  run.Send("n");
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, menus + 1));
  Settle(run);
  EXPECT_EQ(run.Transcript().substr(mark).find("\x1b[2J"), std::string::npos);
  // Any other key, Q too, switches ANSI on; the call goes on.
  run.Send("C");
  ASSERT_TRUE(run.WaitForTranscriptCount("wish to enable ANSI now (Y/n)? ", 2));
  mark = run.Transcript().size();
  menus = run.TranscriptCount(kPrompt);
  run.Send("q");
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, menus + 1));
  EXPECT_NE(run.Transcript().substr(mark).find("\x1b[2J"), std::string::npos);
  // With ANSI on, C makes no offer.
  run.Send("C\r");
  Settle(run);
  Quit(run);
  EXPECT_EQ(run.TranscriptCount("wish to enable ANSI now"), 2u);
}

// The caller's LASTREAD.BBS record and the two EXITINFO.BBS words.
struct PointerFiles {
  explicit PointerFiles(const MenuBoard& board)
      : last_read(ReadFile(board.LastReadFile())), exit_info(ReadFile(board.ExitInfoFile())) {}
  [[nodiscard]] LastReadRecord Caller() const {
    return RecordAt<LastReadRecord>(last_read, kDemoCallerUserRecord);
  }
  std::string last_read;
  std::string exit_info;
};

TEST(MenuPointers, SetAllPointersWritesLastReadAndExitInfo) {
  MenuBoard board(true);
  const PointerFiles start(board);
  const MsgInfoRecord info =
      RecordAt<MsgInfoRecord>(ReadFile(board.drive / "RA/MSGBASE/MSGINFO.BBS"), 0);
  DoorRun run(board.Run());
  ToMenu(run);

  run.Send("m");
  ASSERT_TRUE(run.WaitForScreen("Input New Pointer [Enter] for no change: ")) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas(" Low Message Number: " + std::to_string(info.LowMsg())));
  EXPECT_TRUE(run.ScreenHas("High Message Number: " + std::to_string(info.HighMsg())));
  EXPECT_TRUE(run.ScreenHas("    Active Messages: " + std::to_string(info.TotalMsgs())));
  // Enter alone: nothing.
  ToMenuAgain(run, "\r", 2);

  // Q at the question keeps everything and the call.
  run.Send("M");
  ASSERT_TRUE(run.WaitForTranscriptCount("Input New Pointer", 2));
  run.Send("12\r");
  ASSERT_TRUE(run.WaitForScreen("This will reset ALL of your Last Read Pointers to this value."));
  ASSERT_TRUE(run.WaitForScreen("Are you SURE you want to do this (y/N)? ")) << run.ScreenDump();
  ToMenuAgain(run, "Q", 3);
  EXPECT_EQ(ReadFile(board.LastReadFile()), start.last_read);
  EXPECT_EQ(ReadFile(board.ExitInfoFile()), start.exit_info);

  // 300, confirmed with a small y.
  run.Send("M");
  ASSERT_TRUE(run.WaitForTranscriptCount("Input New Pointer", 3));
  run.Send("300\r");
  ASSERT_TRUE(run.WaitForTranscriptCount("you want to do this (y/N)? ", 2));
  ToMenuAgain(run, "y", 4);
  {
    const PointerFiles now(board);
    for (int b = 1; b <= kHudsonBoards; ++b) ASSERT_EQ(now.Caller().LastRead(b), 300) << b;
    // The other users' records are untouched.
    EXPECT_EQ(now.last_read.substr(0, LastReadRecord::kSize),
              start.last_read.substr(0, LastReadRecord::kSize));
    EXPECT_EQ(now.last_read.substr(2 * LastReadRecord::kSize),
              start.last_read.substr(2 * LastReadRecord::kSize));
    ExitInfo expected = RecordAt<ExitInfo>(start.exit_info, 0);
    expected.SetHighMsgRead(300);
    expected.SetReadThroughMsg(300);
    EXPECT_EQ(now.exit_info.size(), ExitInfo::kSize);
    EXPECT_EQ(RecordAt<ExitInfo>(now.exit_info, 0).bytes, expected.bytes);
  }

  // Not a number: every pointer 0.
  run.Send("M");
  ASSERT_TRUE(run.WaitForTranscriptCount("Input New Pointer", 4));
  run.Send("ab\r");
  ASSERT_TRUE(run.WaitForTranscriptCount("you want to do this (y/N)? ", 3));
  ToMenuAgain(run, "Y", 5);
  Quit(run);
  const PointerFiles end(board);
  for (int b = 1; b <= kHudsonBoards; ++b) ASSERT_EQ(end.Caller().LastRead(b), 0) << b;
  EXPECT_EQ(RecordAt<ExitInfo>(end.exit_info, 0).HighMsgRead(), 0);
  EXPECT_EQ(RecordAt<ExitInfo>(end.exit_info, 0).ReadThroughMsg(), 0);
}

TEST(MenuPointers, RestorePointersWritesTheSavedOnes) {
  MenuBoard board(true);
  {
    DoorUser user = board.User();
    std::array<std::uint16_t, kMaxBoards> saved{};
    for (int b = 1; b <= kMaxBoards; ++b) saved[static_cast<std::size_t>(b - 1)] = 3 * b;
    user.SetSavedPointers(saved);
    WriteFile(board.UserFile(), std::string(user.bytes.begin(), user.bytes.end()));
  }
  const PointerFiles start(board);
  DoorRun run(board.Run());
  ToMenu(run);

  run.Send("R");
  ASSERT_TRUE(run.WaitForScreen("Are you SURE you want to do this (y/N)? ")) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas(
      "This will reset ALL of your Last Read Pointers to what they were before"));
  EXPECT_TRUE(run.ScreenHas("your last mail packet download."));
  // Q is no yes, and no menu command either.
  ToMenuAgain(run, "Q", 2);
  EXPECT_EQ(ReadFile(board.LastReadFile()), start.last_read);

  run.Send("r");
  ASSERT_TRUE(run.WaitForTranscriptCount("you want to do this (y/N)? ", 2));
  run.Send("y");
  ASSERT_TRUE(run.WaitForScreen("Old Pointers Restored...")) << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>"));
  const PointerFiles now(board);
  for (int b = 1; b <= kHudsonBoards; ++b) ASSERT_EQ(now.Caller().LastRead(b), 3 * b) << b;
  EXPECT_EQ(now.last_read.size(), start.last_read.size());
  EXPECT_EQ(now.exit_info, start.exit_info);
  ToMenuAgain(run, "\r", 3);
  Quit(run);
}

}  // namespace
}  // namespace ostrel

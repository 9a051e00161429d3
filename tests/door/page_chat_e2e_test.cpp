// End-to-end runs of the real door program for the sysop's chat (Alt-C),
// the sysop's shell (Alt-J), the caller's page (P) and the statistics (S).
// The local keyboard is the program's standard input.
#include <ctime>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "formats/config_ra.hpp"
#include "formats/lastcall.hpp"
#include "formats/msg_records.hpp"
#include "formats/sysinfo.hpp"
#include "platform/record_file.hpp"
#include "tests/door/door_run.hpp"
#include "tests/door/known_caller_board.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

using test::DoorRun;
using test::DoorRunOptions;
using test::TempDir;

namespace fs = std::filesystem;

using test::ReadFile;

using Board = test::KnownCallerBoard;

// Pumps the door's output until `done` holds (10 seconds at most).
template <typename Done>
bool PumpUntil(DoorRun& run, Done done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    // Waits 50 ms for a text that never comes, taking in what does.
    (void)run.WaitForTranscript("\x01\x02 no such text", 50);
  }
  return done();
}

// Runs the call up to the command menu.
void ToTheMenu(DoorRun& run) {
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen("Ostrel Command? ")) << run.ScreenDump();
}

TEST(SysopChatCall, AltCFromTheLocalKeyboardChatsAndGivesTheMenuBack) {
  Board board;
  DoorRun run(board.Run());
  ToTheMenu(run);
  const std::string menu_prompt = run.Screen().RowText(run.RowOf("Ostrel Command? "));

  run.SendLocal("\x1b" "c");  // Alt-C at the local keyboard
  ASSERT_TRUE(run.WaitForScreen("Hello ANN, this is SAM")) << run.ScreenDump();
  run.Send("hi\x1b");  // the caller's Escape is echoed and ends nothing
  ASSERT_TRUE(run.WaitForTranscript("hi\x1b")) << run.Transcript();
  run.SendLocal("yo");
  ASSERT_TRUE(run.WaitForScreen("yo")) << run.ScreenDump();
  run.SendLocal("\x1b");  // the sysop's Escape ends the chat
  ASSERT_TRUE(run.WaitForScreen("CHAT ended<Press Enter>")) << run.ScreenDump();
  run.Send("\r");
  // The menu screen comes back as it was, and the menu still waits.
  ASSERT_TRUE(PumpUntil(run, [&] {
    return !run.ScreenHas("CHAT ended") &&
           run.Screen().RowText(run.RowOf("Ostrel Command? ")) == menu_prompt;
  })) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas("Ostrel command menu"));

  run.Send("G");
  ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut();
  EXPECT_NE(run.Transcript().find("Thank you for using Ostrel!"), std::string::npos);
}

TEST(SysopShellCall, AltJRunsComspecAndTheCallGoesOn) {
  Board board;
  const std::string out = board.drive / "shell.out";
  const std::string script = board.drive / "shell.sh";
  test::MakeFile(script, "#!/bin/sh\necho \"shell in $(pwd)\" > '" + out + "'\n", 0755);
  DoorRunOptions options = board.Run();
  options.env["COMSPEC"] = script;
  DoorRun run(options);
  ToTheMenu(run);

  run.SendLocal("\x1b" "j");  // Alt-J at the local keyboard
  ASSERT_TRUE(run.WaitForScreen("The Sysop has returned. You may now continue..."))
      << run.ScreenDump() << run.ConsoleOut() << run.ConsoleErr();
  EXPECT_NE(run.Transcript().find("\aThe Sysop has dropped to DOS. Please wait...\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile(out), "shell in " + board.cwd.Path() + "\n");

  run.Send("G");
  ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut();
}

// ---- P and S through the menu ---------------------------------------------------

// Sets the same paging hours for every day of the week in the board's
// CONFIG.RA.
void SetPagingHours(const Board& board, const char* start, const char* end) {
  const std::string path = board.drive / "RA/CONFIG.RA";
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(path, bytes), 0);
  ASSERT_EQ(bytes.size(), ConfigRa::kSize);
  ConfigRa config;
  std::copy(bytes.begin(), bytes.end(), config.bytes.begin());
  for (int day = 0; day < 7; ++day) {
    config.SetPagingStart(day, start);
    config.SetPagingEnd(day, end);
  }
  ASSERT_EQ(WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(config.bytes.data()),
                                                  config.bytes.size())),
            0);
}

TEST(PageCall, PInsideTheHoursRingsAndOutsideThemIsRefused) {
  struct Case {
    const char* start;
    const char* end;
    bool rings;
  };
  // The whole day, and a window that wraps past midnight and so holds no
  // time at all: both answers hold whatever the time of the run.
  for (const Case& c : {Case{"00:00", "23:59", true}, Case{"23:59", "00:00", false}}) {
    Board board;
    SetPagingHours(board, c.start, c.end);
    DoorRun run(board.Run());
    ToTheMenu(run);
    run.Send("p");
    ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump();
    const std::string& sent = run.Transcript();
    const std::string page = sent.substr(sent.rfind("Ostrel Command? "));
    if (c.rings) {
      EXPECT_EQ(std::count(page.begin(), page.end(), '\a'), 8) << c.start;
      EXPECT_TRUE(run.ScreenHas("........"));
      EXPECT_TRUE(run.ScreenHas("Your chat request has been noted.")) << run.ScreenDump();
      EXPECT_TRUE(run.ScreenHas("If available, the sysop will break into chat."));
    } else {
      EXPECT_EQ(page.find('\a'), std::string::npos);
      EXPECT_TRUE(run.ScreenHas("You have attempted to page outside of Paging Hours."))
          << run.ScreenDump();
      static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      ::localtime_r(&now, &local);
      const std::string refusal =
          std::string("Paging is allowed only from 23:59 to 00:00 on ") + kDays[local.tm_wday] +
          "s. It is now ";
      EXPECT_TRUE(run.ScreenHas(refusal)) << run.ScreenDump();
    }
    run.Send("\r");
    ASSERT_TRUE(run.WaitForTranscript("Ostrel command menu")) << run.ScreenDump();
    run.Send("G");
    ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut();
  }
}

// The record bytes of a board file, read independently of the door.
template <typename Record>
Record LastRecordOf(const std::string& path) {
  const std::string bytes = ReadFile(path);
  Record record;
  if (bytes.size() >= Record::kSize) {
    std::copy_n(bytes.end() - static_cast<std::ptrdiff_t>(Record::kSize), Record::kSize,
                record.bytes.begin());
  }
  return record;
}

TEST(StatsCall, SShowsTheBoardsFiguresAndTheLastCallerWhenThereIsOne) {
  for (const bool lastcall_empty : {false, true}) {
    Board board;
    const std::string lastcall = board.drive / "RA/LASTCALL.BBS";
    const LastCallRecord last = LastRecordOf<LastCallRecord>(lastcall);
    ASSERT_FALSE(last.CallerName().empty());
    if (lastcall_empty) fs::resize_file(lastcall, 0);
    const MsgInfoRecord info = LastRecordOf<MsgInfoRecord>(board.drive / "RA/MSGBASE/MSGINFO.BBS");
    const SysInfoRecord sysinfo = LastRecordOf<SysInfoRecord>(board.drive / "RA/SYSINFO.BBS");

    DoorRun run(board.Run());
    ToTheMenu(run);
    run.Send("s");
    ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump();
    const std::string name = "Ostrel Demo BBS";
    const int title = run.RowOf("System Statistics for " + name);
    ASSERT_NE(title, 0) << run.ScreenDump();
    EXPECT_EQ(run.Screen().RowText(title).find("System"), (58 - name.size()) / 2);
    EXPECT_EQ(run.Screen().RowText(title + 1), std::string(80, '\xC4'));
    EXPECT_TRUE(run.ScreenHas(" Low Message Number: " + std::to_string(info.LowMsg())));
    EXPECT_TRUE(run.ScreenHas("High Message Number: " + std::to_string(info.HighMsg())));
    EXPECT_TRUE(run.ScreenHas("    Active Messages: " + std::to_string(info.TotalMsgs())));
    EXPECT_TRUE(run.ScreenHas("This system has had " + std::to_string(sysinfo.TotalCalls()) +
                              " calls."));
    if (lastcall_empty) {
      EXPECT_TRUE(run.ScreenHas("The Last Caller was INFORMATION UNAVAILABLE")) << run.ScreenDump();
    } else {
      EXPECT_TRUE(run.ScreenHas("The Last Caller was " + last.CallerName() + " from " +
                                last.Location() + " at " + std::to_string(last.Baud()) +
                                " baud."))
          << run.ScreenDump();
    }
    run.Send("\rG");
    ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut();
  }
}

}  // namespace
}  // namespace ostrel

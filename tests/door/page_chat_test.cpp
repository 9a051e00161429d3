// The sysop page, the chat, the chat-request marker, the statistics screen
// and the sysop's shell, on a real DoorIo with the caller on a socket.
#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "door/session/page_chat.hpp"
#include "door/session/sysop_shell.hpp"
#include "formats/lastcall.hpp"
#include "formats/sysinfo.hpp"
#include "platform/dos_error.hpp"
#include "tests/door/session_fixture.hpp"

namespace ostrel {
namespace {

class PageChatTest : public test::SessionFixture {
 protected:
  PageChatTest() {
    // Time is moved by hours here; the caller's minutes must outlast that.
    io_->SetMinutesLeft(100000);
    // A wait that finds nothing runs the next scripted step; with none left
    // the clock runs on until the kit's inactivity limit ends the call, so
    // that a test that waits for a key it never gets fails instead of
    // hanging.
    on_idle_ = [this] {
      if (steps_.empty()) {
        clock_.Advance(60'000);
        return;
      }
      const std::function<void()> step = std::move(steps_.front());
      steps_.pop_front();
      step();
    };
  }

  // Reads what the door has sent into the caller's screen and transcript.
  void Take() {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(caller_fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      const std::string_view bytes(buf, static_cast<std::size_t>(n));
      transcript_.append(bytes);
      parser_.Feed(bytes);
    }
  }
  [[nodiscard]] bool CallerScreenHas(std::string_view text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (caller_screen_.RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  void LocalKey(Key key) { dynamic_cast<NullConsole&>(io_->Console()).PushKey(key); }
  // Moves the clock forward to the next hh:mm.
  void AdvanceTo(int hour, int minute) {
    const DateTime now = clock_.Now();
    const std::int64_t now_ms = ((now.hour * 60 + now.minute) * 60 + now.second) * 1000LL +
                                now.hundredths * 10LL;
    const std::int64_t target_ms = (hour * 60 + minute) * 60'000LL;
    constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
    clock_.Advance(((target_ms - now_ms) % kDay + kDay) % kDay);
  }
  void ShowStatusLines() {
    io_->SetStatusLines("Ann Caller from Springfield",
                        std::string("Ostrel 3.2   2400 Baud").append(44, ' ') + "ALT-C = Chat");
    io_->ShowStatusLines(true);
  }

  std::deque<std::function<void()>> steps_;
  std::string transcript_;
};

// ---- PageSysop ---------------------------------------------------------------

TEST_F(PageChatTest, PageRingsInsideTodaysHoursAndIsRefusedOutsideThem) {
  struct Case {
    int hour, minute;
    const char* start;
    const char* end;
    bool rings;
    const char* refusal;  // the second line of a refusal, day name included
  };
  // The clock starts on Saturday 04-07-2026 at 09:05 and only moves on:
  // 09:00 and 17:00 come on the Sunday, 07:59 and 23:30 on the Monday.
  const Case cases[] = {
      {9, 0, "08:00", "17:00", true, ""},
      {17, 0, "08:00", "17:00", true, ""},
      {7, 59, "08:00", "17:00", false,
       "Paging is allowed only from 08:00 to 17:00 on Mondays. It is now 07:59."},
      {23, 30, "22:00", "02:00", false,
       "Paging is allowed only from 22:00 to 02:00 on Mondays. It is now 23:30."},
  };
  for (const Case& c : cases) {
    AdvanceTo(c.hour, c.minute);
    const int today = clock_.Now().weekday;
    for (int day = 0; day < 7; ++day) {
      // Every other day's hours would give the opposite answer.
      session_->config_ra.SetPagingStart(day, day == today ? c.start : (c.rings ? "23:59" : "00:00"));
      session_->config_ra.SetPagingEnd(day, day == today ? c.end : (c.rings ? "00:00" : "23:59"));
    }
    transcript_.clear();
    session_->flags.chat_requested = false;
    CallerTypes("\r");
    const std::int64_t before = clock_.MonotonicMs();
    PageSysop(*session_);
    const std::int64_t paused = clock_.MonotonicMs() - before;
    Take();
    const std::string at = std::to_string(c.hour) + ":" + std::to_string(c.minute);
    EXPECT_TRUE(session_->flags.chat_requested) << at;
    EXPECT_TRUE(CallerScreenHas("<Press Enter>")) << at;
    if (c.rings) {
      EXPECT_EQ(std::count(transcript_.begin(), transcript_.end(), '\a'), 8) << at;
      EXPECT_TRUE(CallerScreenHas("........")) << at;
      EXPECT_TRUE(CallerScreenHas("Your chat request has been noted.")) << at;
      EXPECT_TRUE(CallerScreenHas("If available, the sysop will break into chat.")) << at;
      EXPECT_EQ(paused, 8 * (3 * 100 + 400)) << at;
    } else {
      EXPECT_EQ(transcript_.find('\a'), std::string::npos) << at;
      EXPECT_TRUE(CallerScreenHas("You have attempted to page outside of Paging Hours.")) << at;
      EXPECT_TRUE(CallerScreenHas(c.refusal)) << at << "\n" << transcript_;
      EXPECT_LT(paused, 100) << at;
    }
  }
}

TEST_F(PageChatTest, PageMarksStatusLineTwoAtTheNextScreenClear) {
  ShowStatusLines();
  const std::string unmarked = io_->StatusLine(2);
  ASSERT_EQ(unmarked.substr(66), "ALT-C = Chat");

  // Without a request the clear leaves the line alone.
  ClearScreenMarked(*session_);
  EXPECT_EQ(io_->StatusLine(2), unmarked);

  session_->config_ra.SetPagingStart(6, "00:00");
  session_->config_ra.SetPagingEnd(6, "00:00");
  CallerTypes("\r\r");
  PageSysop(*session_);
  PageSysop(*session_);  // a second page changes nothing more
  EXPECT_EQ(io_->StatusLine(2), unmarked);  // not before the next clear

  ClearScreenMarked(*session_);
  EXPECT_EQ(io_->StatusLine(2), unmarked.substr(0, 74) + "CHAT");
  EXPECT_EQ(io_->StatusLine(2).size(), 78u);
  EXPECT_EQ(io_->Screen().RowText(kStatusRow2), " " + unmarked.substr(0, 74) + "CHAT ");
  EXPECT_EQ(io_->Screen().At(2, kStatusRow2).attribute, MakeAttribute(kWhite, kBlue));
  EXPECT_FALSE(session_->flags.chat_requested);
  // The screen was cleared after a blank line in light grey.
  Take();
  EXPECT_NE(transcript_.find(" \r\n\x1b[2J"), std::string::npos);
  EXPECT_EQ(io_->Screen().Cursor(), (Position{1, 1}));

  ClearScreenMarked(*session_);
  EXPECT_EQ(io_->StatusLine(2).substr(74), "CHAT");
}

// ---- SysopChat -----------------------------------------------------------------

TEST_F(PageChatTest, AltCChatEchoesBothSidesAndGivesTheScreenBack) {
  ShowStatusLines();
  io_->WriteLine(kBlack, kLightCyan, false, "Before the chat: the caller's menu");
  io_->WriteText(kBlack, kYellow, false, "(60 min. left) Ostrel Command? ");
  std::vector<std::string> before;
  for (int row = 1; row <= 23; ++row) before.push_back(io_->Screen().RowText(row));
  const Position cursor = io_->Screen().Cursor();
  io_->SetStopKeys(kMenuStopKeys, true);
  io_->BindSysopHotKey('C', [this] { SysopChat(*session_); });
  io_->EnableSysopHotKeys(true);
  session_->flags.chat_requested = true;

  std::vector<std::string> during;
  std::vector<std::uint8_t> during_attributes;
  std::uint8_t notice_attribute = 0;
  std::string stop_keys_during = "unset";
  LocalKey(Key::Alt('c'));
  steps_ = {
      // Menu keys (H, E) are echoed, not taken as stop keys; the caller's
      // Escape is echoed and a backspace erases it.
      [this] { CallerTypes("HEllo\x1b\x7f"); },
      // Alt-C during the chat does nothing; the sysop's Escape ends it.
      [this] {
        LocalKey(Key::Char('y'));
        LocalKey(Key::Alt('c'));
        LocalKey(Key::Char(27));
      },
      [&] {
        for (int row = 1; row <= 23; ++row) during.push_back(io_->Screen().RowText(row));
        notice_attribute = io_->Screen().At(33, 2).attribute;  // the S of SYSOP
        stop_keys_during = io_->StopKeys();
        for (int row = 1; row <= 23; ++row) {
          if (io_->Screen().RowText(row).rfind("HElloy", 0) != 0) continue;
          for (int column = 1; column <= 6; ++column) {
            during_attributes.push_back(io_->Screen().At(column, row).attribute);
          }
        }
        CallerTypes("\r");
      },
      [this] { CallerTypes("x"); },
  };
  const DoorKey key = io_->ReadKey();
  Take();

  // The wait the chat broke into goes on and gets the caller's next key.
  EXPECT_EQ(key.Ascii(), 'x');
  EXPECT_FALSE(key.local);

  const std::string all = [&] {
    std::string text;
    for (const std::string& row : during) text += row + "\n";
    return text;
  }();
  ASSERT_EQ(during.size(), 23u);
  // The sysop's notice is on the local screen only, in black on light grey.
  EXPECT_NE(all.find("(60 min. left) Ostrel Command?  SYSOP press ESCape to end chat Hello ANN, "
                     "this i\ns "),
            std::string::npos)
      << all;
  EXPECT_EQ(notice_attribute, MakeAttribute(kBlack, kLightGrey));
  EXPECT_EQ(transcript_.find("SYSOP press"), std::string::npos);
  EXPECT_NE(all.find("\nHElloy"), std::string::npos) << all;
  EXPECT_NE(all.find("CHAT ended<Press Enter>"), std::string::npos) << all;
  // The greeting came once: the second Alt-C started nothing.
  EXPECT_EQ(all.find("Hello ANN", all.find("Hello ANN") + 1), std::string::npos);
  // The caller's keys in light cyan, the sysop's in yellow.
  ASSERT_GE(during_attributes.size(), 6u);
  EXPECT_EQ(during_attributes[0], MakeAttribute(kLightCyan));
  EXPECT_EQ(during_attributes[5], MakeAttribute(kYellow));
  EXPECT_NE(transcript_.find("HEllo\x1b\b \b"), std::string::npos);

  // Both screens show what they showed before, in white; the local cursor
  // is back where it was and the status lines are still there.
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(io_->Screen().RowText(row), before[static_cast<std::size_t>(row - 1)]) << row;
    EXPECT_EQ(caller_screen_.RowText(row), before[static_cast<std::size_t>(row - 1)]) << row;
  }
  EXPECT_EQ(io_->Screen().At(1, 1).attribute, MakeAttribute(kWhite));
  EXPECT_EQ(caller_screen_.At(1, 1).attribute, MakeAttribute(kWhite));
  EXPECT_EQ(io_->Screen().Cursor(), cursor);
  EXPECT_NE(io_->Screen().RowText(kStatusRow2).find("ALT-C = Chat"), std::string::npos);

  EXPECT_FALSE(session_->flags.chat_running);
  EXPECT_FALSE(session_->flags.chat_requested);
  // Stop keys are set aside during the chat (a menu key typed while an echo
  // goes out would otherwise stop the output and swallow echoes) and put
  // back afterwards.
  EXPECT_EQ(stop_keys_during, "");
  EXPECT_EQ(io_->StopKeys(), kMenuStopKeys);
  EXPECT_TRUE(io_->StopKeysKept());
}

TEST_F(PageChatTest, ChatBreaksLinesAfterColumn65AtABlankAndAfterColumn77) {
  struct Case {
    std::string typed;
    std::string row;   // the row the typing filled
    std::string next;  // how the next row starts
  };
  const Case cases[] = {
      {std::string(70, 'a') + " b", std::string(70, 'a') + "  ", "b"},
      {std::string(50, 'a') + " " + std::string(30, 'c'),
       std::string(50, 'a') + " " + std::string(27, 'c') + " ", "ccc "},
      {"ab\rcd", "ab", "cd"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> during;
    steps_ = {
        [&] { CallerTypes(c.typed); },
        [this] { LocalKey(Key::Char(27)); },
        [&] {
          for (int row = 1; row <= 23; ++row) during.push_back(io_->Screen().RowText(row));
          CallerTypes("\r");
        },
    };
    SysopChat(*session_);
    std::size_t at = 0;
    while (at < during.size() && during[at].find("Hello ANN") == std::string::npos) ++at;
    ASSERT_LT(at + 3, during.size()) << c.typed;
    // The greeting, a blank line, then the typing.
    const auto trimmed = [](std::string text) {
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    };
    EXPECT_EQ(trimmed(during[at + 2]), trimmed(c.row)) << c.typed;
    EXPECT_EQ(during[at + 2].substr(0, c.row.size()), c.row) << c.typed;
    EXPECT_EQ(during[at + 3].substr(0, c.next.size()), c.next) << c.typed;
  }
}

// ---- ShowSystemStats -------------------------------------------------------------

class SystemStatsTest : public PageChatTest {
 protected:
  SystemStatsTest() {
    ::unsetenv("RA");
    session_->config.SetRaSystemPath("C:\\RA\\");
    session_->config_ra.SetSystemName("Harbour BBS");
    test::MakeDir(drive_ / "RA/MSGBASE");
    MsgInfoRecord info;
    info.SetLowMsg(3);
    info.SetHighMsg(812);
    info.SetTotalMsgs(640);
    test::MakeFile(drive_ / "RA/MSGBASE/MSGINFO.BBS",
                   std::string_view(reinterpret_cast<const char*>(info.bytes.data()), info.kSize));
    session_->message_base = std::make_unique<MessageBase>(drive_ / "RA/MSGBASE", clock_);
    SysInfoRecord sysinfo;
    sysinfo.SetTotalCalls(4711);
    WriteSysInfo(sysinfo);
  }
  void WriteSysInfo(const SysInfoRecord& record) {
    test::MakeFile(drive_ / "RA/SYSINFO.BBS",
                   std::string_view(reinterpret_cast<const char*>(record.bytes.data()),
                                    record.kSize));
  }
  static std::string CallBytes(const char* name, const char* location, std::uint16_t baud) {
    LastCallRecord call;
    call.SetCallerName(name);
    call.SetLocation(location);
    call.SetBaud(baud);
    return std::string(reinterpret_cast<const char*>(call.bytes.data()), call.kSize);
  }
};

TEST_F(SystemStatsTest, ShowsNumbersCallsAndTheLastCallerOrThatItIsUnavailable) {
  struct Case {
    const char* what;
    std::optional<std::string> lastcall;  // nothing: no LASTCALL.BBS
    const char* line;
  };
  const Case cases[] = {
      {"two calls", CallBytes("Ann First", "Hilltop", 2400) + CallBytes("Bob Second", "Seaside", 14400),
       "The Last Caller was Bob Second from Seaside at 14400 baud."},
      {"empty file", std::string(), "The Last Caller was INFORMATION UNAVAILABLE"},
      {"no file", std::nullopt, "The Last Caller was INFORMATION UNAVAILABLE"},
      {"less than a record", std::string(70, 'x'), "The Last Caller was INFORMATION UNAVAILABLE"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(drive_ / "RA/LASTCALL.BBS");
    if (c.lastcall) test::MakeFile(drive_ / "RA/LASTCALL.BBS", *c.lastcall);
    transcript_.clear();
    CallerTypes("\r");
    ShowSystemStats(*session_);
    Take();
    EXPECT_TRUE(CallerScreenHas(std::string(23, ' ') + "System Statistics for Harbour BBS"))
        << c.what;
    EXPECT_TRUE(CallerScreenHas(std::string(80, '\xC4'))) << c.what;
    EXPECT_TRUE(CallerScreenHas(" Low Message Number: 3")) << c.what;
    EXPECT_TRUE(CallerScreenHas("High Message Number: 812")) << c.what;
    EXPECT_TRUE(CallerScreenHas("    Active Messages: 640")) << c.what;
    EXPECT_TRUE(CallerScreenHas("This system has had 4711 calls.")) << c.what;
    EXPECT_TRUE(CallerScreenHas(c.line)) << c.what;
    EXPECT_TRUE(CallerScreenHas("<Press Enter>")) << c.what;
  }
  // The colours of the last caller's line.
  const int row = [&] {
    for (int r = 1; r <= kScreenRows; ++r) {
      if (caller_screen_.RowText(r).find("INFORMATION") != std::string::npos) return r;
    }
    return 0;
  }();
  ASSERT_NE(row, 0);
  EXPECT_EQ(caller_screen_.At(1, row).attribute, MakeAttribute(kWhite));
  EXPECT_EQ(caller_screen_.At(21, row).attribute, MakeAttribute(kLightRed));
}

TEST_F(SystemStatsTest, MissingSysInfoIsARunTimeError) {
  std::filesystem::remove(drive_ / "RA/SYSINFO.BBS");
  try {
    ShowSystemStats(*session_);
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), kDosFileNotFound);
  }
}

// ---- SysopShell ------------------------------------------------------------------

class SysopShellTest : public PageChatTest {
 protected:
  ~SysopShellTest() override { ::unsetenv("COMSPEC"); }
};

TEST_F(SysopShellTest, RunsComspecWithoutTheCallersLineAndTellsTheCaller) {
  ShowStatusLines();
  const std::string out = drive_ / "shell.out";
  const std::string script = drive_ / "shell.sh";
  test::MakeFile(script,
                 "#!/bin/sh\necho ran in \"$(pwd)\" > '" + out + "'\nls /proc/$$/fd >> '" + out +
                     "'\n",
                 0755);
  ::setenv("COMSPEC", script.c_str(), 1);
  io_->WriteLine(kBlack, kWhite, false, "something on the screen");

  SysopShell(*session_);
  Take();

  const std::string ran = test::ReadFile(out);
  ASSERT_FALSE(ran.empty());
  EXPECT_EQ(ran.rfind("ran in " + std::filesystem::current_path().string() + "\n", 0), 0u) << ran;
  // The caller's line is not the shell's.
  std::istringstream fds(ran.substr(ran.find('\n') + 1));
  for (std::string fd; std::getline(fds, fd);) EXPECT_NE(fd, std::to_string(door_fd_));

  EXPECT_NE(transcript_.find("\aThe Sysop has dropped to DOS. Please wait...\r\n"),
            std::string::npos)
      << transcript_;
  EXPECT_TRUE(CallerScreenHas("The Sysop has returned. You may now continue..."));
  // The local screen was cleared to white on black, the status lines drawn
  // again.
  EXPECT_EQ(io_->Screen().RowText(1).rfind("The Sysop has returned.", 0), 0u);
  EXPECT_EQ(io_->Screen().RowText(2), std::string(80, ' '));
  EXPECT_EQ(io_->Screen().At(1, 2).attribute, MakeAttribute(kWhite));
  EXPECT_NE(io_->Screen().RowText(kStatusRow2).find("ALT-C = Chat"), std::string::npos);
}

TEST_F(SysopShellTest, AShellThatCannotStartGivesTheSysopANotice) {
  struct Case {
    const char* what;
    std::string contents;  // empty: no such file
    const char* notice;
  };
  const Case cases[] = {
      {"missing", "", "was not found."},
      {"bad interpreter", "#!/no/such/interpreter\n", "could not be started"},
  };
  for (const Case& c : cases) {
    const std::string script = drive_ / "broken.sh";
    std::filesystem::remove(script);
    if (!c.contents.empty()) test::MakeFile(script, c.contents, 0755);
    ::setenv("COMSPEC", script.c_str(), 1);
    transcript_.clear();
    SysopShell(*session_);
    Take();
    EXPECT_NE(io_->Screen().RowText(1).find(c.notice), std::string::npos)
        << c.what << ": " << io_->Screen().RowText(1);
    EXPECT_NE(io_->Screen().RowText(1).find(script), std::string::npos) << c.what;
    EXPECT_NE(transcript_.find("The Sysop has returned. You may now continue..."),
              std::string::npos)
        << c.what;
    // The notice is the sysop's only.
    EXPECT_EQ(transcript_.find(c.notice), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace ostrel

// Test support: a Session on a real DoorIo whose remote ANSI caller (COM1,
// 2400 baud) is on a socket pair. The caller's side is decoded by the ANSI
// parser into a screen; drive C: is a scratch directory; the clock is a
// ManualClock, so pauses cost nothing and are counted.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "door/session/session.hpp"
#include "platform/ansi_parser.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel::test {

// A session of a remote ANSI caller on COM1, the caller's side of the line
// decoded into a screen, drive C: in a scratch directory.
class SessionFixture : public ::testing::Test {
 protected:
  SessionFixture()
      : clock_(DateTime{.year = 2026, .month = 7, .day = 4, .hour = 9, .minute = 5, .second = 3}),
        parser_(caller_screen_) {
    // The kit resolves the text screens' paths from the environment, as the
    // program does; the session shares its resolver.
    ::setenv("OSTREL_DRIVE_C", drive_.Path().c_str(), 1);
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door_fd_ = fds[0];
    caller_fd_ = fds[1];
    DoorIoOptions options;
    options.use_terminal = false;
    options.local_input_fd = -1;
    options.wait_slice_ms = 5;
    options.on_idle = [this] {
      if (on_idle_) on_idle_();
    };
    options.open_line = [this](int, Clock& clock, const LineOptions& line_options) {
      return OpenLine(LineSetting{.kind = LineKind::kFd, .fd = door_fd_}, clock, line_options);
    };
    io_ = std::make_unique<DoorIo>(clock_, options);
    DropFileInfo caller;
    caller.local = false;
    caller.port = 1;
    caller.baud = 2400;
    caller.ansi = true;
    caller.caller_first_name = "ANN";
    caller.caller_last_name = "CALLER";
    caller.full_name = "ANN CALLER";
    caller.minutes_left = 60;
    caller.security_level = 50;
    caller.location = "SPRINGFIELD";
    io_->StartCall(caller);
    session_ = std::make_unique<Session>(*io_, clock_, console_, io_->Paths(),
                                         std::vector<std::string>{});
  }
  ~SessionFixture() override {
    session_.reset();
    io_.reset();
    ::close(door_fd_);
    ::close(caller_fd_);
    ::unsetenv("OSTREL_DRIVE_C");
  }

  // Reads what the door has sent so far into the caller's screen.
  void Pump() {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(caller_fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      parser_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
    }
  }
  void CallerTypes(std::string_view keys) {
    ASSERT_EQ(::send(caller_fd_, keys.data(), keys.size(), 0),
              static_cast<ssize_t>(keys.size()));
  }
  std::string MakeWorkDir() {
    EXPECT_EQ(::mkdir((drive_ / "00000042.007").c_str(), 0777), 0);
    std::ofstream(drive_ / "00000042.007/MESSAGES.DAT") << "x";
    session_->work_dir = "C:\\00000042.007";
    return drive_ / "00000042.007";
  }

  TempDir drive_;
  ManualClock clock_;
  MemoryConsole console_;
  TextScreen caller_screen_;
  AnsiParser parser_;
  int door_fd_ = -1;
  int caller_fd_ = -1;
  std::unique_ptr<DoorIo> io_;
  std::unique_ptr<Session> session_;
  // Run whenever a wait for a key finds nothing: a test scripts here what
  // arrives later.
  std::function<void()> on_idle_;
};

}  // namespace ostrel::test

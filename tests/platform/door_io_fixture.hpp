// A door kit with a caller on the other end of a socket pair: the caller's
// bytes are decoded by the ANSI parser into a screen of their own, the
// local console is the null console (keys pushed by the test), and the
// clock is a ManualClock that the idle hook may move on.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "formats/dorinfo.hpp"
#include "platform/ansi_parser.hpp"
#include "platform/door_io.hpp"
#include "platform/fd_line.hpp"
#include "platform/text_screen.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel::testing {

inline DropFileInfo RemoteCaller(bool ansi, int minutes = 60) {
  DropFileInfo caller;
  caller.board_name = "Test Board";
  caller.sysop_first_name = "Sam";
  caller.sysop_last_name = "Sysop";
  caller.port = 1;
  caller.local = false;
  caller.baud = 2400;
  caller.caller_first_name = "Carla";
  caller.caller_last_name = "Caller";
  caller.full_name = "Carla Caller";
  caller.location = "Springfield";
  caller.ansi = ansi;
  caller.security_level = 100;
  caller.minutes_left = minutes;
  return caller;
}

class DoorIoTest : public ::testing::Test {
 protected:
  DoorIoTest() : clock_(DateTime{2026, 12, 12, 10, 0, 30, 0, 6}) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    ours_.Reset(fds[0]);
    peer_.Reset(fds[1]);
  }

  // Makes the kit; `idle_step_ms` is how far the clock moves after each
  // idle slice of a wait (0 = it stands still).
  DoorIo& MakeDoor(std::int64_t idle_step_ms = 0, int local_input_fd = -1) {
    DoorIoOptions options;
    options.use_terminal = false;
    options.local_input_fd = local_input_fd;
    options.wait_slice_ms = 2;
    if (idle_step_ms > 0) options.on_idle = [this, idle_step_ms] { clock_.Advance(idle_step_ms); };
    options.open_line = [this](int port, Clock& clock, const LineOptions& line_options) {
      opened_port_ = port;
      OpenedLine opened;
      opened.line = std::make_unique<FdLine>(ours_.Get(), ours_.Get(), "test",
                                             clock, line_options.stall_ms);
      return opened;
    };
    door_ = std::make_unique<DoorIo>(clock_, std::move(options));
    return *door_;
  }

  DoorIo& RemoteDoor(bool ansi, int minutes = 60, std::int64_t idle_step_ms = 0) {
    DoorIo& door = MakeDoor(idle_step_ms);
    door.StartCall(RemoteCaller(ansi, minutes));
    return door;
  }

  // What the caller has received so far (waiting a little for it), fed to
  // the caller's screen as well.
  std::string Received() {
    std::string got;
    std::array<char, 4096> buffer{};
    for (;;) {
      pollfd watch{peer_.Get(), POLLIN, 0};
      if (::poll(&watch, 1, 20) <= 0) break;
      const long n = ::read(peer_.Get(), buffer.data(), buffer.size());
      if (n <= 0) break;
      got.append(buffer.data(), static_cast<std::size_t>(n));
    }
    caller_parser_.Feed(got);
    all_received_ += got;
    return got;
  }

  // The caller types `text`.
  void Type(std::string_view text) {
    ASSERT_EQ(::write(peer_.Get(), text.data(), text.size()),
              static_cast<long>(text.size()));
  }

  void PushLocalKey(Key key) {
    dynamic_cast<NullConsole&>(door_->Console()).PushKey(key);
  }

  ManualClock clock_;
  UniqueFd ours_;
  UniqueFd peer_;
  TextScreen caller_screen_;
  AnsiParser caller_parser_{caller_screen_};
  std::string all_received_;
  int opened_port_ = -1;
  std::unique_ptr<DoorIo> door_;
};

}  // namespace ostrel::testing

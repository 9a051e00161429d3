// Test support for the protocol engines: a peer program (lrzsz's sz, rz,
// sx, rx, sb, rb) running as a child with its standard input and output on
// the other end of a socketpair or of a pseudo-terminal in raw mode, and a
// `Line` for our end.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/fd_line.hpp"

extern char** environ;

namespace ostrel::test {

enum class PeerWire { kSocketPair, kPty };

// One child program on a wire. The destructor kills a child that is still
// running and closes both ends.
class PeerProcess {
 public:
  // Starts `argv` (argv[0] looked up on PATH) in `dir` with its stdin and
  // stdout (and stderr to /dev/null) on the wire.
  PeerProcess(const std::vector<std::string>& argv, const std::string& dir, PeerWire wire) {
    int ours = -1;
    int theirs = -1;
    if (wire == PeerWire::kSocketPair) {
      int fds[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
      ours = fds[0];
      theirs = fds[1];
    } else {
      if (::openpty(&ours, &theirs, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty");
      }
      // Raw 8-bit both ways, from the pty's own defaults (a zeroed termios
      // would mean speed 0, a hang-up).
      termios mode{};
      ::tcgetattr(theirs, &mode);
      ::cfmakeraw(&mode);
      ::tcsetattr(theirs, TCSANOW, &mode);
    }
    ::fcntl(ours, F_SETFD, FD_CLOEXEC);
    ours_ = ours;

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, theirs, 0);
    ::posix_spawn_file_actions_adddup2(&actions, theirs, 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int rc = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(theirs);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    line_ = std::make_unique<FdLine>(ours_, ours_, "peer", clock_, 30'000);
  }

  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  ~PeerProcess() {
    line_.reset();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (ours_ >= 0) ::close(ours_);
  }

  // Our end of the wire.
  Line& line() { return *line_; }
  int fd() const { return ours_; }
  Clock& clock() { return clock_; }

  // Waits up to `timeout_ms` for the child to end; its exit code, or -1 when
  // it was killed by a signal or had to be killed after the wait.
  int Wait(int timeout_ms = 60'000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (pid_ > 0) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

 private:
  SystemClock clock_;
  int ours_ = -1;
  pid_t pid_ = -1;
  std::unique_ptr<Line> line_;
};

}  // namespace ostrel::test

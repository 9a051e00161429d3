// Test support: the real `ostrel` program run on a demo board.
//
// The caller sits on a pseudo-terminal whose door side the program gets as
// descriptor 3 (OSTREL_COM1=fd:3); what the door sends is decoded by the
// ANSI parser into a TextScreen, the caller's screen, and kept as a raw
// transcript too. The program's standard output and error (the sysop's
// console) are collected; its standard input is a pipe that stands for the
// local keyboard. With `caller_on_stdio` the pty is the program's standard
// input and output instead, as telnet and SSH boards run doors. Every wait is bounded: a program that does not end in
// time is killed and the test fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi_parser.hpp"
#include "platform/text_screen.hpp"

namespace ostrel::test {

inline std::string DoorProgramPath() { return std::string(OSTREL_BINARY_DIR) + "/door/ostrel"; }

struct DoorRunOptions {
  bool remote = true;                          // the caller on a pty, else a local logon
  bool caller_on_stdio = false;                // the pty is standard input/output (COM1=stdio)
  std::vector<std::string> args;               // the program's parameters
  std::string cwd;                             // working directory of the program
  std::map<std::string, std::string> env;      // added to a small fixed environment
};

class DoorRun {
 public:
  explicit DoorRun(const DoorRunOptions& options) : parser_(screen_) { Start(options); }
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;
  ~DoorRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    CloseFd(master_);
    CloseFd(keyboard_);
    CloseFd(out_);
    CloseFd(err_);
  }

  // Pumps output until `text` shows on a row of the caller's screen.
  bool WaitForScreen(std::string_view text, int timeout_ms = 10000) {
    return PumpUntil([&] { return ScreenHas(text); }, timeout_ms);
  }
  // Pumps output until `text` was sent to the caller at some point.
  bool WaitForTranscript(std::string_view text, int timeout_ms = 10000) {
    return PumpUntil([&] { return transcript_.find(text) != std::string::npos; }, timeout_ms);
  }

  // Pumps output until `text` has been sent to the caller `count` times.
  bool WaitForTranscriptCount(std::string_view text, std::size_t count, int timeout_ms = 10000) {
    return PumpUntil([&] { return TranscriptCount(text) >= count; }, timeout_ms);
  }
  [[nodiscard]] std::size_t TranscriptCount(std::string_view text) const {
    std::size_t count = 0;
    for (std::size_t at = transcript_.find(text); at != std::string::npos;
         at = transcript_.find(text, at + text.size())) {
      ++count;
    }
    return count;
  }

  // Keys from the caller.
  void Send(std::string_view keys) {
    if (master_ >= 0) [[maybe_unused]] auto n = ::write(master_, keys.data(), keys.size());
  }
  // Keys at the local keyboard (standard input).
  void SendLocal(std::string_view keys) {
    if (keyboard_ >= 0) [[maybe_unused]] auto n = ::write(keyboard_, keys.data(), keys.size());
  }
  // Runs a program on the caller's side of the line, as the caller's
  // terminal program runs lrzsz, in `dir`. The program talks through pipes
  // that this harness relays to the pty, as a modem sits between the
  // caller and the board: lrzsz drains and flushes its line on the way
  // out, and on the pty itself that flush throws away its last bytes (the
  // "OO" after a session) before the door's side has read them. What the
  // door sent that the program did not read goes to the caller's screen.
  // The door's console is collected meanwhile. Gives the exit code, -1
  // when the program had to be killed after `timeout_ms`.
  int RunCallerProgram(const std::vector<std::string>& argv, const std::string& dir,
                       int timeout_ms = 60000) {
    if (master_ < 0) return -1;
    int down[2];  // door -> program
    int up[2];    // program -> door
    if (::pipe2(down, O_CLOEXEC) != 0) return -1;
    if (::pipe2(up, O_CLOEXEC) != 0) {
      ::close(down[0]);
      ::close(down[1]);
      return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(down[0], STDIN_FILENO);
      ::dup2(up[1], STDOUT_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    // down[0] stays open here: what the program left unread is read back.
    ::close(up[1]);
    int unread = down[0];
    int to_program = down[1];
    int from_program = up[0];
    ::fcntl(to_program, F_SETFL, O_NONBLOCK);
    const auto close_all = [&] {
      CloseFd(unread);
      CloseFd(to_program);
      CloseFd(from_program);
    };
    if (child < 0) {
      close_all();
      return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string for_door;     // from the program, not yet written to the pty
    std::string for_program;  // from the door, not yet written to the program
    std::optional<int> exit_code;
    bool door_gone = false;  // the pty reads as an error once the door's side is closed
    char buf[4096];
    // Until the program has ended and all it sent has reached the door.
    while (!exit_code || from_program >= 0 || (!for_door.empty() && !door_gone)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        if (!exit_code) {
          ::kill(child, SIGKILL);
          ::waitpid(child, nullptr, 0);
        }
        close_all();
        return -1;
      }
      int status = 0;
      if (!exit_code && ::waitpid(child, &status, WNOHANG) == child) {
        exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      // The door is read only while the program may still take it.
      const bool read_door = !exit_code && !door_gone && for_program.empty();
      pollfd fds[3] = {
          {from_program, POLLIN, 0},
          {door_gone ? -1 : master_,
           static_cast<short>((read_door ? POLLIN : 0) | (for_door.empty() ? 0 : POLLOUT)), 0},
          {for_program.empty() || exit_code ? -1 : to_program, POLLOUT, 0}};
      if (::poll(fds, 3, 10) > 0) {
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
          const ssize_t n = ::read(from_program, buf, sizeof buf);
          if (n > 0) for_door.append(buf, static_cast<std::size_t>(n));
          else CloseFd(from_program);
        }
        if (fds[1].revents & POLLIN) {
          const ssize_t n = ::read(master_, buf, sizeof buf);
          if (n > 0) for_program.append(buf, static_cast<std::size_t>(n));
          else door_gone = true;
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
          door_gone = true;
        }
        if (fds[1].revents & POLLOUT) {
          const ssize_t n = ::write(master_, for_door.data(), for_door.size());
          if (n > 0) for_door.erase(0, static_cast<std::size_t>(n));
        }
        if (fds[2].revents & POLLOUT) {
          const ssize_t n = ::write(to_program, for_program.data(), for_program.size());
          if (n > 0) for_program.erase(0, static_cast<std::size_t>(n));
        }
      }
      PumpConsole(0);
    }
    // The door's output the program never read reaches the caller's screen.
    CloseFd(to_program);
    std::string left;
    for (ssize_t n; (n = ::read(unread, buf, sizeof buf)) > 0;) {
      left.append(buf, static_cast<std::size_t>(n));
    }
    left += for_program;
    close_all();
    transcript_.append(left);
    parser_.Feed(left);
    return *exit_code;
  }

  // The caller's end of the pty, for a program that talks to the door in
  // the caller's place (a protocol peer); nothing is pumped meanwhile.
  [[nodiscard]] int CallerFd() const { return master_; }
  // The caller hangs up: the pty's caller side closes.
  void HangUp() { CloseFd(master_); }

  // Waits for the program to end; its exit code, or -1 when it had to be
  // killed.
  int Wait(int timeout_ms = 15000) {
    PumpUntil([&] { return exit_code_.has_value(); }, timeout_ms);
    if (!exit_code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    // What is still on its way.
    for (int i = 0; i < 20 && PumpOnce(50); ++i) {
    }
    return *exit_code_;
  }

  [[nodiscard]] const TextScreen& Screen() const { return screen_; }
  [[nodiscard]] bool ScreenHas(std::string_view text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (screen_.RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The row that holds `text`, 0 when none does.
  [[nodiscard]] int RowOf(std::string_view text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (screen_.RowText(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }
  [[nodiscard]] std::string ScreenDump() const {
    std::string dump;
    for (int row = 1; row <= kScreenRows; ++row) dump += screen_.RowText(row) + "|\n";
    return dump;
  }
  [[nodiscard]] const std::string& Transcript() const { return transcript_; }
  [[nodiscard]] const std::string& ConsoleOut() const { return out_text_; }
  [[nodiscard]] const std::string& ConsoleErr() const { return err_text_; }

 private:
  static void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  void Start(const DoorRunOptions& options) {
    int slave = -1;
    if (options.remote) {
      termios raw{};
      ::cfmakeraw(&raw);
      if (::openpty(&master_, &slave, nullptr, &raw, nullptr) != 0) return;
      ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    }
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
        ::pipe2(err_pipe, O_CLOEXEC) != 0) {
      return;
    }
    const std::string program = DoorProgramPath();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in_pipe[0], STDIN_FILENO);
      ::dup2(out_pipe[1], STDOUT_FILENO);
      ::dup2(err_pipe[1], STDERR_FILENO);
      if (slave >= 0 && options.caller_on_stdio) {
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::close(slave);
      } else if (slave >= 0) {
        ::dup2(slave, 3);
        if (slave != 3) ::close(slave);
      }
      if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
      ::clearenv();
      ::setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
      ::setenv("OSTREL_PAUSE_SCALE", "0", 1);
      if (options.remote) ::setenv("OSTREL_COM1", options.caller_on_stdio ? "stdio" : "fd:3", 1);
      for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    if (slave >= 0) ::close(slave);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    keyboard_ = in_pipe[1];
    out_ = out_pipe[0];
    err_ = err_pipe[0];
  }

  // Reads what is there (waiting up to `timeout_ms` for something); true
  // when anything came.
  bool PumpOnce(int timeout_ms) {
    pollfd fds[3] = {{master_, POLLIN, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 3, timeout_ms) <= 0) {
      Reap();
      return false;
    }
    bool got = false;
    char buf[4096];
    int* owners[3] = {&master_, &out_, &err_};
    for (int i = 0; i < 3; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        // End of a stream; a pty whose door side is gone reads as an error.
        if (i != 0) CloseFd(*owners[i]);
        else if (exit_code_) CloseFd(*owners[i]);
        continue;
      }
      got = true;
      const std::string_view bytes(buf, static_cast<std::size_t>(n));
      if (i == 0) {
        transcript_.append(bytes);
        parser_.Feed(bytes);
      } else if (i == 1) {
        out_text_.append(bytes);
      } else {
        err_text_.append(bytes);
      }
    }
    Reap();
    return got;
  }

  // Reads the program's console only (waiting up to `timeout_ms`).
  void PumpConsole(int timeout_ms) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) <= 0) return;
    char buf[4096];
    int* owners[2] = {&out_, &err_};
    std::string* texts[2] = {&out_text_, &err_text_};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        CloseFd(*owners[i]);
        continue;
      }
      texts[i]->append(buf, static_cast<std::size_t>(n));
    }
  }

  void Reap() {
    if (pid_ <= 0 || exit_code_) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
  }

  template <typename Done>
  bool PumpUntil(Done done, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      if (!PumpOnce(20) && exit_code_ && master_ < 0 && out_ < 0 && err_ < 0) return done();
    }
    return true;
  }

  TextScreen screen_;
  AnsiParser parser_;
  std::string transcript_;
  std::string out_text_;
  std::string err_text_;
  int master_ = -1;
  int keyboard_ = -1;
  int out_ = -1;
  int err_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

}  // namespace ostrel::test

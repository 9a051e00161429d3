// Test support for the full-screen programs run for real: a program on a
// terminal of its own, an 80 x 25 tmux window on a private tmux server, with
// keys sent by name and the window's text read back.
//
// Every wait is bounded, so a program that hangs fails the test instead of
// stopping the run; the private server is killed when the session goes.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/run_command.hpp"

namespace ostrel::test {

inline bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

class TmuxSession {
 public:
  // Starts `program` with `args` in `cwd` (a directory the test owns, which
  // also receives the start script and the exit code), with `env` exported.
  TmuxSession(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const std::map<std::string, std::string>& env)
      : socket_("ostrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++)),
        exit_file_(cwd + "/exit.code") {
    std::string script = cwd + "/run.sh";
    std::ofstream out(script);
    out << "cd " << ShellQuote(cwd) << "\n";
    for (const auto& [name, value] : env) {
      out << "export " << name << "=" << ShellQuote(value) << "\n";
    }
    out << ShellQuote(program);
    for (const std::string& a : args) out << " " << ShellQuote(a);
    out << "\necho $? > " << ShellQuote(exit_file_) << "\n";
    out.close();
    started_ = RunCommand(Tmux("-f /dev/null new-session -d -s ed -x 80 -y 25 " +
                               ShellQuote("sh " + ShellQuote(script))))
                   .exit_code == 0;
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession() { (void)RunCommand(Tmux("kill-server")); }

  // Whether tmux took the session.
  [[nodiscard]] bool Started() const { return started_; }

  // One key by tmux name: "PageDown", "PageUp", "Escape", "Enter", "Tab",
  // "Up", "Down", "Space", "M-d" ...
  void Send(const std::string& key) const {
    (void)RunCommand(Tmux("send-keys -t ed " + ShellQuote(key)));
  }
  // Typed characters.
  void Type(const std::string& text) const {
    (void)RunCommand(Tmux("send-keys -t ed -l " + ShellQuote(text)));
  }

  // The window's 25 lines as text (UTF-8).
  [[nodiscard]] std::string Screen() const {
    return RunCommand(Tmux("capture-pane -p -t ed")).text;
  }

  // Waits until the window shows `text`, at most `seconds`; false when it
  // never does.
  bool WaitFor(const std::string& text, int seconds = 10) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
  }

  // Waits until the window no longer shows `text`.
  bool WaitGone(const std::string& text, int seconds = 10) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (Screen().find(text) == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
  }

  // The program's exit code once it has ended, at most `seconds`; nullopt
  // when it is still running.
  std::optional<int> WaitExit(int seconds = 10) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream in(exit_file_);
      int code = -1;
      if (in >> code) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return std::nullopt;
  }

 private:
  static int& Counter() {
    static int counter = 0;
    return counter;
  }
  [[nodiscard]] std::string Tmux(const std::string& arguments) const {
    return "tmux -u -L " + socket_ + " " + arguments + " 2>/dev/null";
  }

  std::string socket_;
  std::string exit_file_;
  bool started_ = false;
};

}  // namespace ostrel::test

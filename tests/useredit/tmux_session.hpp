// Test support: the built editor run for real, either on pipes (for what it
// writes before and instead of its screens) or on a terminal of its own, an
// 80 x 25 tmux window on a private tmux server, with keys sent by name and
// the window's text read back.
//
// Every wait is bounded, so a program that hangs fails the test instead of
// stopping the run; the private server is killed when the session goes.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

inline std::string EditorProgram() { return std::string(OSTREL_BINARY_DIR) + "/useredit/ostusred"; }

// Quotes a text for sh.
inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs a shell command line and gives back what it wrote.
inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

inline bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

struct ProgramRun {
  int exit_code = -1;
  std::string out;
};

// Runs the editor in `cwd` with standard input from /dev/null and standard
// output on a pipe; at most 20 seconds.
inline ProgramRun RunEditorOnPipes(const std::vector<std::string>& args, const std::string& cwd,
                                   const std::map<std::string, std::string>& env) {
  std::string command = "cd " + ShellQuote(cwd) + " && ";
  for (const auto& [name, value] : env) command += name + "=" + ShellQuote(value) + " ";
  command += "timeout 20 " + ShellQuote(EditorProgram());
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " </dev/null 2>&1; echo \"<exit $?>\"";
  ProgramRun run;
  run.out = Capture(command);
  std::size_t mark = run.out.rfind("<exit ");
  if (mark != std::string::npos) {
    run.exit_code = std::stoi(run.out.substr(mark + 6));
    run.out.erase(mark);
  }
  return run;
}

class TmuxSession {
 public:
  // Starts `args` of the editor in `cwd` (a directory the test owns, which
  // also receives the start script and the exit code).
  TmuxSession(const std::vector<std::string>& args, const std::string& cwd,
              const std::map<std::string, std::string>& env)
      : socket_("ostusred-test-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++)),
        exit_file_(cwd + "/exit.code") {
    std::string script = cwd + "/run.sh";
    std::ofstream out(script);
    out << "cd " << ShellQuote(cwd) << "\n";
    for (const auto& [name, value] : env) {
      out << "export " << name << "=" << ShellQuote(value) << "\n";
    }
    out << "export LANG=C.UTF-8 LC_ALL=C.UTF-8\n";
    out << ShellQuote(EditorProgram());
    for (const std::string& a : args) out << " " << ShellQuote(a);
    out << "\necho $? > " << ShellQuote(exit_file_) << "\n";
    out.close();
    Tmux("-f /dev/null new-session -d -s ed -x 80 -y 25 " + ShellQuote("sh " + ShellQuote(script)));
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession() { Tmux("kill-server"); }

  // Keys by tmux name: "PageDown", "PageUp", "Escape", "Enter", "Tab", "Up",
  // "Down", "Space", "M-d" ...
  void Send(const std::string& key) { Tmux("send-keys -t ed " + ShellQuote(key)); }
  // Typed characters.
  void Type(const std::string& text) { Tmux("send-keys -t ed -l " + ShellQuote(text)); }

  // The window's 25 lines as text (UTF-8).
  [[nodiscard]] std::string Screen() const { return Tmux("capture-pane -p -t ed"); }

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
  std::string Tmux(const std::string& arguments) const {
    return Capture("tmux -u -L " + socket_ + " " + arguments + " 2>/dev/null");
  }

  std::string socket_;
  std::string exit_file_;
};

}  // namespace ostrel::test

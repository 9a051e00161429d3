// The sysop's shell: a child process on the local console while the caller
// waits.
#include "door/session/sysop_shell.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "door/session/program_search.hpp"
#include "platform/text_screen.hpp"

extern char** environ;

namespace ostrel {

namespace {

constexpr std::uint8_t kShellScreenAttribute = MakeAttribute(kWhite);
constexpr const char* kFallbackShell = "/bin/sh";

// The shell the sysop asked for: COMSPEC when it is set, else the login
// shell of the user the door runs as.
std::string WantedShell(const Session& session) {
  if (std::optional<std::string> comspec = session.paths.Env("COMSPEC");
      comspec && !comspec->empty()) {
    return *comspec;
  }
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_shell != nullptr && found->pw_shell[0] != '\0') {
    return found->pw_shell;
  }
  return kFallbackShell;
}

// True when the caller's line is the door's own standard input or output:
// a shell started there would be the caller's, not the sysop's.
bool CallerOnStandardStreams(DoorIo& io) {
  Line* line = io.CallerLine();
  if (line == nullptr) return false;
  if (const std::optional<LineDescriptors> fds = line->Descriptors()) {
    return fds->input <= STDERR_FILENO || fds->output <= STDERR_FILENO;
  }
  const std::string name = line->Describe();
  return name == "stdio" || name == "telnet:0" || name == "telnet:1" || name == "telnet:2";
}

// The door ignores the keyboard's interrupt and quit signals while the
// shell runs: they belong to the shell (a Ctrl-C typed there must not end
// the call).
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~InterruptsIgnored() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  // Closes `fd` in the child when it would otherwise be inherited.
  void CloseInherited(int fd) {
    if (fd <= STDERR_FILENO) return;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC) != 0) return;
    ::posix_spawn_file_actions_addclose(&actions_, fd);
  }
  [[nodiscard]] const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// The child starts with the signals the door changed for itself back at
// their defaults and none blocked.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE}) ::sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    sigset_t none;
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  [[nodiscard]] const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

struct ChildRun {
  int spawn_error = 0;  // errno of a child that could not be started
  int status = 0;       // the wait status of one that ran
};

// Runs `program` with no arguments on the door's standard input, output and
// error, and waits for it.
ChildRun RunChild(const std::string& program, DoorIo& io) {
  SpawnActions actions;
  if (Line* line = io.CallerLine()) {
    if (const std::optional<LineDescriptors> fds = line->Descriptors()) {
      actions.CloseInherited(fds->input);
      actions.CloseInherited(fds->output);
    }
  }
  const SpawnAttributes attributes;
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  const InterruptsIgnored interrupts;
  ChildRun run;
  pid_t pid = -1;
  run.spawn_error =
      ::posix_spawn(&pid, program.c_str(), actions.Get(), attributes.Get(), argv.data(), environ);
  if (run.spawn_error != 0) return run;
  while (::waitpid(pid, &run.status, 0) < 0) {
    if (errno != EINTR) {
      run.spawn_error = errno;
      break;
    }
  }
  return run;
}

void ClearWholeLocalScreen(TextScreen& screen) {
  screen.FillRect(kWholeScreen, ' ', kShellScreenAttribute);
  screen.MoveCursor(1, 1);
}

// Starts the shell with the local console handed over to it; an empty
// result when it ran, else the notice for the sysop.
std::string RunShell(Session& session) {
  DoorIo& io = session.io;
  if (CallerOnStandardStreams(io)) {
    return "No shell: the caller's line is on the door's standard input and output.";
  }
  const std::string wanted = WantedShell(session);
  const std::string program = FindExternalProgram(session.paths, wanted, session.own_dir);
  if (program.empty()) return "The shell " + wanted + " was not found.";

  io.Console().Present();
  io.Console().Suspend();
  const ChildRun run = RunChild(program, io);
  io.Console().Resume();

  if (run.spawn_error != 0) {
    io.Log(fmt::format("sysop shell {}: {}", program, std::strerror(run.spawn_error)));
    return fmt::format("The shell {} could not be started: {}.", program,
                       std::strerror(run.spawn_error));
  }
  io.Log(fmt::format("sysop shell {} ended, status {}", program,
                     WIFEXITED(run.status) ? WEXITSTATUS(run.status) : 128 + WTERMSIG(run.status)));
  return {};
}

}  // namespace

void SysopShell(Session& session) {
  DoorIo& io = session.io;
  io.NewLine();
  io.WriteLine(kBlack, kYellow, false, "\aThe Sysop has dropped to DOS. Please wait...");
  ClearWholeLocalScreen(io.Screen());
  // The child gets the door's working directory and cannot change the
  // door's own, so there is no directory to return to afterwards.
  const std::string notice = RunShell(session);
  ClearWholeLocalScreen(io.Screen());
  io.RedrawStatus();
  if (!notice.empty()) io.WriteLocal(kBlack, kLightRed, false, notice + "\r\n");
  io.WriteLine(kBlack, kLightGreen, false, "\aThe Sysop has returned. You may now continue...");
}

}  // namespace ostrel

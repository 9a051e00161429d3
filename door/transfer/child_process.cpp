// A child program: started with posix_spawn, its output read from a pipe.
#include "door/transfer/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

// The door's own environment, which ChildEnvironment copies for the child.
extern char** environ;

namespace ostrel {
namespace {

// The spawn attributes and file actions, released however Start leaves.
class SpawnSetup {
 public:
  // Each init's success is recorded so the destructor destroys only what was initialised, and Ok
  // reports a failure of either.
  SpawnSetup() {
    attr_ok_ = posix_spawnattr_init(&attr_) == 0;
    actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
  }
  ~SpawnSetup() {
    if (attr_ok_) posix_spawnattr_destroy(&attr_);
    if (actions_ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  [[nodiscard]] bool Ok() const { return attr_ok_ && actions_ok_; }
  posix_spawnattr_t* Attr() { return &attr_; }
  posix_spawn_file_actions_t* Actions() { return &actions_; }

 private:
  posix_spawnattr_t attr_{};
  posix_spawn_file_actions_t actions_{};
  bool attr_ok_ = false;
  bool actions_ok_ = false;
};

// Used for argv[0]: the text after the last "/", or the whole path when there is none.
std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The door's environment with the overridden variables replaced.
std::vector<std::string> ChildEnvironment(const EnvironmentOverrides& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // The name is the text before the first "="; an entry without one is compared as a whole, and
    // an entry matching an override is dropped so the override added below replaces it.
    const std::string_view name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(overrides.begin(), overrides.end(),
                                      [&](const auto& o) { return o.first == name; });
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
  return env;
}

}  // namespace

// A child never waited for is killed and reaped here, and the pipe closed.
ChildProcess::~ChildProcess() {
  KillAndReap();
  CloseOutput();
}

// The source is left at -1 for both members, so its destructor neither kills nor closes anything.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), output_fd_(std::exchange(other.output_fd_, -1)) {}

// A child this object already owns is killed and reaped before the other's is taken over.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    KillAndReap();
    CloseOutput();
    pid_ = std::exchange(other.pid_, -1);
    output_fd_ = std::exchange(other.output_fd_, -1);
  }
  return *this;
}

int ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& working_dir, const ChildStreams& streams,
                        const EnvironmentOverrides& overrides) {
  // Starting again on an object that owns a running child kills that child first.
  KillAndReap();
  CloseOutput();

  int fds[2];
  // Both ends close on exec; the copies made onto 1 and 2 by the file actions do not carry the
  // flag, so the child keeps only those.
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  const int read_end = fds[0];
  const int write_end = fds[1];

  SpawnSetup setup;
  // A failed init of the attributes or actions is reported as ENOMEM.
  int err = setup.Ok() ? 0 : ENOMEM;
  if (err == 0) {
    posix_spawn_file_actions_t* actions = setup.Actions();
    err = streams.input >= 0 ? posix_spawn_file_actions_adddup2(actions, streams.input, 0)
                             : posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
    if (err == 0) {
      // With a given output stream, standard output goes there while standard error still goes to
      // the pipe.
      err = posix_spawn_file_actions_adddup2(actions, streams.output >= 0 ? streams.output : write_end,
                                             1);
    }
    if (err == 0) err = posix_spawn_file_actions_adddup2(actions, write_end, 2);
    // Nothing else of the door (the board's files, the pipe's own ends, the
    // line's own descriptors once copied) reaches the child.
    if (err == 0) err = posix_spawn_file_actions_addclosefrom_np(actions, 3);
    if (err == 0 && !working_dir.empty()) {
      err = posix_spawn_file_actions_addchdir_np(actions, working_dir.c_str());
    }
  }
  if (err == 0) {
    // The child starts with the default signal handling and nothing
    // blocked, whatever the door ignores or blocks for itself.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD}) sigaddset(&defaults, sig);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(setup.Attr(), &defaults);
    posix_spawnattr_setsigmask(setup.Attr(), &none);
    err = posix_spawnattr_setflags(setup.Attr(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }

  if (err == 0) {
    std::vector<std::string> argv_text;
    argv_text.reserve(arguments.size() + 1);
    // The argument vector owns its strings in argv_text; argv and envp only point into them and
    // must not outlive this block.
    argv_text.push_back(BaseName(program));
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(argv_text.size() + 1);
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text = ChildEnvironment(overrides);
    std::vector<char*> envp;
    envp.reserve(env_text.size() + 1);
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    err = posix_spawn(&pid, program.c_str(), setup.Actions(), setup.Attr(), argv.data(),
                      envp.data());
    if (err == 0) pid_ = pid;
  }

  // The door's copy of the write end is closed whatever happened, or the read end would never see
  // end of file after the child ends.
  close(write_end);
  if (err != 0) {
    close(read_end);
    return err;
  }
  output_fd_ = read_end;
  return 0;
}

// Blocks until the child writes, then returns up to 4096 bytes; an interrupted read is retried,
// and end of file or any other error closes the pipe.
bool ChildProcess::ReadOutput(std::string& chunk) {
  chunk.clear();
  if (output_fd_ < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(output_fd_, buffer, sizeof buffer);
    if (n > 0) {
      chunk.assign(buffer, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    CloseOutput();
    return false;
  }
}

ExitStatus ChildProcess::Wait() {
  ExitStatus status;
  // Without a child the default status is returned: not exited, signal 0, so DosCode gives 128.
  if (pid_ <= 0) return status;
  int raw = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &raw, 0);
  } while (got < 0 && errno == EINTR);
  // The pid is cleared even when waitpid failed, so KillAndReap never signals a number that is no
  // longer ours.
  pid_ = -1;
  CloseOutput();
  if (got < 0) {
    // Someone else reaped it: nothing is known, so it did not succeed.
    status.exited = true;
    status.code = 255;
    return status;
  }
  if (WIFEXITED(raw)) {
    status.exited = true;
    status.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.signal = WTERMSIG(raw);
  }
  return status;
}

void ChildProcess::CloseOutput() {
  if (output_fd_ >= 0) {
    close(output_fd_);
    output_fd_ = -1;
  }
}

void ChildProcess::KillAndReap() {
  if (pid_ <= 0) return;
  // SIGKILL cannot be caught, so the blocking waitpid that follows returns once the child is gone;
  // its status is discarded.
  kill(pid_, SIGKILL);
  int raw = 0;
  while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace ostrel

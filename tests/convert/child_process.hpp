// Test support: running a built program in a scratch directory as a child
// process with given standard input, collecting its standard output and exit
// code; byte images for the converters' records.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/temp_dir.hpp"

namespace ostrel::test {

inline std::string ProgramPath(const std::string& name) {
  return std::string(OSTREL_BINARY_DIR) + "/convert/" + name;
}

struct RunResult {
  int exit_code = -1;
  std::string out;
};

// Runs `program` with `args` in `cwd`, feeding `input` to its standard input
// (then end of input). `env` adds to the environment; pauses are off unless
// the test sets OSTREL_PAUSE_SCALE itself.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::string& input = "",
                            const std::vector<std::pair<std::string, std::string>>& env = {}) {
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in_pipe[0], STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::setenv("OSTREL_PAUSE_SCALE", "0", 1);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  // The programs read at most one key, so the input fits the pipe at once.
  if (!input.empty()) {
    [[maybe_unused]] ssize_t n = ::write(in_pipe[1], input.data(), input.size());
  }
  ::close(in_pipe[1]);
  RunResult result;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out_pipe[0], buf, sizeof buf);
    if (n <= 0) break;
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A counted string as it lies on disk: the length byte, then the text.
inline ByteVec Text(const std::string& text) {
  ByteVec b{static_cast<std::uint8_t>(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

inline ByteVec Cat(ByteVec a, const ByteVec& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline void Place(ByteVec& image, std::size_t offset, const ByteVec& bytes) {
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The offsets at which two images differ (at most `limit` of them), for
// readable failure messages.
inline std::vector<std::size_t> DiffOffsets(const ByteVec& a, const ByteVec& b,
                                            std::size_t limit = 20) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) && offsets.size() < limit; ++i) {
    if (i >= a.size() || i >= b.size() || a[i] != b[i]) offsets.push_back(i);
  }
  return offsets;
}

}  // namespace ostrel::test

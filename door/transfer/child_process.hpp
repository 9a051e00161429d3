// A child program run by the door: an archiver, a protocol program, a shell.
//
// The child is started with an argument vector (no shell in between) in a
// given working directory. By default its standard input is /dev/null and
// its standard output and standard error go to one pipe that the door
// reads. A protocol program instead gets the caller's line (or the door's
// relay of it) as standard input and output, and only its standard error
// comes to the door's pipe. Every other descriptor of the door is closed in
// the child, so it never holds the board's files. The object owns the child: it is
// reaped when waited for, and killed and reaped when the object goes away
// before that.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// How a child ended.
struct ExitStatus {
  bool exited = false;  // ended through exit(); false: ended by a signal
  int code = 0;         // the exit code when `exited`
  int signal = 0;       // the signal that ended it otherwise

  // The DOS-style exit code: the child's own one, or 128 + signal for a
  // child that was killed, so that a killed child never reads as success.
  [[nodiscard]] int DosCode() const { return exited ? code : 128 + signal; }
};

// Descriptors a child gets as standard input and output; -1 keeps the
// default (/dev/null as input, the door's pipe as output).
struct ChildStreams {
  int input = -1;
  int output = -1;
};

// Environment variables the child gets in place of the door's own values
// ("NAME", "value"); everything else of the door's environment is passed.
using EnvironmentOverrides = std::vector<std::pair<std::string, std::string>>;

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  // Starts `program` (a host path) with `arguments` (argv[1..]; argv[0] is
  // the program's own file name) in `working_dir` (empty: the door's).
  // Returns 0, or the errno that kept the child from starting (a missing
  // program, a working directory that does not exist ...).
  [[nodiscard]] int Start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_dir, const ChildStreams& streams = {},
                          const EnvironmentOverrides& overrides = {});

  [[nodiscard]] bool Running() const { return pid_ > 0; }

  // Reads what the child wrote next into `chunk` (replaced). Returns false
  // at the end of its output (it closed the pipe or ended).
  bool ReadOutput(std::string& chunk);
  // The pipe the child's output arrives on (-1 once it has ended), for a
  // loop that waits on several descriptors.
  [[nodiscard]] int OutputFd() const { return output_fd_; }

  // Waits for the child to end and reaps it.
  ExitStatus Wait();

 private:
  void CloseOutput();
  void KillAndReap();

  pid_t pid_ = -1;
  int output_fd_ = -1;
};

}  // namespace ostrel

// Zmodem throughput and CPU cost: 16 MiB of random data over a socketpair,
// our sender to lrzsz's rz, lrzsz's sz to our receiver, and sz to rz as the
// baseline measured in the same run. Each pairing runs three times and the
// fastest run is shown: MiB/s, and CPU milliseconds per MiB for each side
// (ours from the process CPU clock, lrzsz's from its rusage at exit).
//
//   ostrel-bench-zmodem [MiB]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/fd_line.hpp"
#include "platform/protocol/zmodem.hpp"

// Passed to posix_spawnp so each child runs with this process's environment.
extern char** environ;

namespace {

using ostrel::EngineOptions;
using ostrel::EngineResult;

// Shows nothing and never asks to abort, so the engines run without a screen and their timings
// include no display work.
class QuietObserver final : public ostrel::TransferObserver {
 public:
  void Show(const ostrel::TransferStatus&, bool) override {}
  bool AbortRequested() override { return false; }
};

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

double Now(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return Seconds(t);
}

// A child's user plus system time in seconds; seconds and microseconds are summed apart, so 1 s
// 600000 us user and 0 s 500000 us system give 1 + 1.1 = 2.1.
double CpuOf(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts `argv` in `dir` with standard input and output on `fd`.
pid_t Start(const std::vector<std::string>& argv, const std::string& dir, int fd) {
  // The child gets `fd` as both standard input and output, standard error on /dev/null so lrzsz
  // messages stay out of the report, and `dir` as its working directory, so rz writes its file
  // there.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, fd, 0);
  ::posix_spawn_file_actions_adddup2(&actions, fd, 1);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> args;
  // The pointers borrow `argv`'s strings, which stay alive until posix_spawnp returns; the cast
  // only matches its char* parameter.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0].c_str());
    // A program that cannot be started ends the whole benchmark.
    std::exit(1);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the child; its CPU seconds, or -1 when it failed.
double Reap(pid_t pid) {
  int status = 0;
  rusage usage{};
  // wait4 reaps this one child and hands back its own rusage, so the CPU time is that child's
  // alone; an exit by signal or with a nonzero status counts as a failed run.
  if (::wait4(pid, &status, 0, &usage) != pid) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return CpuOf(usage);
}

struct Run {
  double seconds = 0;
  double sender_cpu = 0;
  double receiver_cpu = 0;
  bool ok = false;
};

// Our end, fds[0], is close-on-exec so a spawned child holds only the end dup2'ed onto its
// standard streams; otherwise closing our end would not bring end-of-file to the other side.
void MakePair(int fds[2]) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    std::perror("socketpair");
    std::exit(1);
  }
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
}

// Wall time runs from the spawn of rz to its reap; our sender's CPU is measured around ZmodemSend
// alone, rz's comes from its rusage.
Run OursToRz(const std::string& file, const std::string& target) {
  int fds[2];
  MakePair(fds);
  const double start = Now(CLOCK_MONOTONIC);
  const pid_t rz = Start({"rz", "-y"}, target, fds[1]);
  ::close(fds[1]);
  ostrel::SystemClock clock;
  QuietObserver observer;
  Run run;
  {
    // The block ends the line's lifetime before our end of the socket is closed and rz is reaped.
    ostrel::FdLine line(fds[0], fds[0], "bench", clock, 30'000);
    EngineOptions options;
    options.files = {file};
    const double cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
    const EngineResult result = ostrel::ZmodemSend(line, clock, options, observer);
    run.sender_cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    run.ok = result.ok();
  }
  ::close(fds[0]);
  run.receiver_cpu = Reap(rz);
  run.seconds = Now(CLOCK_MONOTONIC) - start;
  run.ok = run.ok && run.receiver_cpu >= 0;
  return run;
}

Run SzToOurs(const std::string& file, const std::string& target) {
  // Clears the copy left in `target` by the previous pairing or run, so our receiver starts
  // without a file of that name.
  std::filesystem::remove(target + "/" + std::filesystem::path(file).filename().string());
  int fds[2];
  MakePair(fds);
  const double start = Now(CLOCK_MONOTONIC);
  const pid_t sz = Start({"sz", "-q", file}, target, fds[1]);
  ::close(fds[1]);
  ostrel::SystemClock clock;
  QuietObserver observer;
  Run run;
  {
    ostrel::FdLine line(fds[0], fds[0], "bench", clock, 30'000);
    EngineOptions options;
    options.receive_dir = target;
    const double cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
    const EngineResult result = ostrel::ZmodemReceive(line, clock, options, observer);
    run.receiver_cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    run.ok = result.ok();
  }
  ::close(fds[0]);
  run.sender_cpu = Reap(sz);
  run.seconds = Now(CLOCK_MONOTONIC) - start;
  run.ok = run.ok && run.sender_cpu >= 0;
  return run;
}

// Both ends go to children here, so fds[1] is made close-on-exec too; dup2 onto 0 and 1 gives each
// child its end anyway, and the parent then closes both so only the children hold the socket.
Run SzToRz(const std::string& file, const std::string& target) {
  int fds[2];
  MakePair(fds);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  const double start = Now(CLOCK_MONOTONIC);
  const pid_t rz = Start({"rz", "-y"}, target, fds[1]);
  const pid_t sz = Start({"sz", "-q", file}, target, fds[0]);
  ::close(fds[0]);
  ::close(fds[1]);
  Run run;
  run.sender_cpu = Reap(sz);
  run.receiver_cpu = Reap(rz);
  run.seconds = Now(CLOCK_MONOTONIC) - start;
  run.ok = run.sender_cpu >= 0 && run.receiver_cpu >= 0;
  return run;
}

// The fastest of three runs of a pairing, printed; not ok when one failed.
Run Report(const char* name, Run (*pairing)(const std::string&, const std::string&),
           const std::string& file, const std::string& target, double mib) {
  // `best` starts not ok, so the first run is always taken and later ones replace it only when
  // faster; one failed run makes the whole pairing FAILED.
  Run best;
  for (int i = 0; i < 3; ++i) {
    const Run run = pairing(file, target);
    if (!run.ok) {
      std::printf("%-22s FAILED\n", name);
      return Run{};
    }
    if (!best.ok || run.seconds < best.seconds) best = run;
  }
  // For 16 MiB in 0.5 s with 0.08 s of sender CPU this prints 32.0 MiB/s and 5.00 ms CPU/MiB.
  std::printf("%-22s %8.1f MiB/s   sender %6.2f ms CPU/MiB   receiver %6.2f ms CPU/MiB\n", name,
              mib / best.seconds, best.sender_cpu * 1000 / mib, best.receiver_cpu * 1000 / mib);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, which the check below turns into the usage
  // message.
  const int mib = argc > 1 ? std::atoi(argv[1]) : 16;
  if (mib <= 0) {
    std::fprintf(stderr, "usage: ostrel-bench-zmodem [MiB]\n");
    return 2;
  }
  char pattern[] = "/tmp/ostrel-bench-zmodem-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  const std::string source = dir + "/source";
  const std::string target = dir + "/target";
  std::filesystem::create_directories(source);
  std::filesystem::create_directories(target);

  const std::string file = source + "/random.bin";
  {
    // `mib` << 20 bytes, from a fixed seed, so every run and pairing sends the same data.
    std::vector<unsigned char> data(static_cast<std::size_t>(mib) << 20);
    std::mt19937 random(12345);
    for (auto& byte : data) byte = static_cast<unsigned char>(random());
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr || std::fwrite(data.data(), 1, data.size(), out) != data.size()) return 1;
    std::fclose(out);
  }

  std::printf("Zmodem, %d MiB of random data over a socketpair (best of 3)\n", mib);
  // All three pairings write into the same target; rz runs with -y and SzToOurs removes the old
  // file first.
  const Run send = Report("ours -> lrzsz rz", OursToRz, file, target, mib);
  const Run receive = Report("lrzsz sz -> ours", SzToOurs, file, target, mib);
  const Run base = Report("lrzsz sz -> lrzsz rz", SzToRz, file, target, mib);
  std::filesystem::remove_all(dir);
  if (!send.ok || !receive.ok || !base.ok) return 1;
  // Against the baseline: throughput above 1 and CPU below 1 is better.
  std::printf("our sender:   throughput x%.2f of sz -> rz, CPU per MiB x%.2f of sz\n",
              base.seconds / send.seconds, send.sender_cpu / base.sender_cpu);
  // Above 1 means faster than sz -> rz: a baseline of 0.5 s against 0.4 s for ours prints x1.25.
  std::printf("our receiver: throughput x%.2f of sz -> rz, CPU per MiB x%.2f of rz\n",
              base.seconds / receive.seconds, receive.receiver_cpu / base.receiver_cpu);
  return 0;
}

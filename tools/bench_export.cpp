// ostrel-bench-export: how long the message scan of a download takes on a
// full-size message base, against a plain copy of as many bytes, and how
// much memory a process running it needs at its peak.
//   ostrel-bench-export [--messages N] [--boards B] [--runs R]
//
// It builds a demo board (32000 messages in 200 boards by default) in a
// scratch directory, selects all 200 boards for the caller in all-mail
// mode with both message limits at 32000, and times over several runs each:
//   - the baseline: MSGIDX.BBS, MSGHDR.BBS and MSGTXT.BBS read once, front
//     to back, and as many bytes written to one new file as the scan wrote;
//   - the scan itself (RunMessageScan) writing MESSAGES.DAT, the nnn.NDX
//     files and PERSONAL.NDX into an empty work directory, marking the
//     caller's mail received as it goes (with the base's lock, as the door
//     uses it). Between runs the marks are taken back and the work
//     directory emptied, outside the timing;
//   - the scan's file work alone: the baseline's reads, every file the scan
//     wrote written again with as many bytes, and the same headers marked
//     received, with no conversion at all. No scan can beat its ratio.
// The runs alternate, so that both see the same state of the machine, and
// both find the files in the page cache. Each is measured in wall time and
// in the CPU time the process used (which a machine busy with other work
// does not inflate). The target for the scan is at most 2 times the
// baseline.
//
// The peak memory is measured in a process of its own (this program run
// again with --scan-once), so that neither the demo builder nor the
// baseline counts: its peak resident size (VmHWM) after one scan, and what
// it held before the scan started. The target is a peak under 16 MB.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "door/export/message_export.hpp"
#include "door/session/console.hpp"
#include "door/session/session.hpp"
#include "formats/board.hpp"
#include "formats/message_base.hpp"
#include "formats/product.hpp"
#include "platform/clock.hpp"
#include "platform/door_io.hpp"
#include "tools/bench_util.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

using bench::BenchClock;
using bench::Median;
using bench::MsSince;
using bench::ProcessCpuMs;
using bench::ScratchDir;

// One timed step: wall time and CPU time, in milliseconds.
struct Timing {
  double wall_ms = 0;
  double cpu_ms = 0;
};

class Stopwatch {
 public:
  Stopwatch() : wall_(BenchClock::now()), cpu_(ProcessCpuMs()) {}
  [[nodiscard]] Timing Read() const { return Timing{MsSince(wall_), ProcessCpuMs() - cpu_}; }

 private:
  BenchClock::time_point wall_;
  double cpu_;
};

constexpr double kTargetRatio = 2.0;
constexpr double kTargetPeakMb = 16.0;
constexpr std::int16_t kMessageLimit = 32000;
constexpr std::size_t kCopyChunk = 64 * 1024;
constexpr std::string_view kChildFlag = "--scan-once";

struct BenchOptions {
  int messages = 32000;
  int boards = 200;
  int runs = 7;
};

// The door's session for the demo caller in a local logon (the screen kept
// in memory only), every board selected in all-mail mode, the work
// directory C:\WORK under the demo board's drive C:.
class ScanRig {
 public:
  ScanRig(const std::string& root, Clock& clock)
      : root_(root), io_(clock, KitOptions()), session_(io_, clock, console_, io_.Paths(), {}) {
    DropFileInfo caller;
    caller.local = true;
    caller.ansi = true;
    caller.caller_first_name = kDemoCallerFirst;
    caller.caller_last_name = kDemoCallerLast;
    caller.full_name = fmt::format("{} {}", kDemoCallerFirst, kDemoCallerLast);
    caller.minutes_left = 60;
    caller.security_level = kDemoCallerSecurity;
    io_.StartCall(caller);

    if (LoadBoardTable(root + "/RA/MESSAGES.RA", session_.boards).status !=
        BoardTableStatus::kOk) {
      throw std::runtime_error("MESSAGES.RA of the demo board could not be read");
    }
    session_.message_base = std::make_unique<MessageBase>(root + "/RA/MSGBASE", clock);
    // As start-up does: the base's lock is used when the file system has it.
    session_.locking_available = session_.message_base->RunLockTest();
    session_.exit_info.SetUserRecord(kDemoCallerUserRecord);
    session_.caller_name = fmt::format("{:<25}", ProperCase(caller.full_name));
    session_.caller_alias = std::string(25, ' ');
    session_.msg_limit = kMessageLimit;
    session_.conf_msg_limit = kMessageLimit;
    for (int board = 1; board <= kHudsonBoards; ++board) {
      session_.user.SetSelected(board, true);
      session_.user.SetPersonalOnly(board, false);
      session_.user.SetAllMail(board, true);
    }
    std::filesystem::create_directories(WorkHost());
    session_.work_dir = "C:\\WORK";
  }
  ~ScanRig() { io_.Release(); }
  ScanRig(const ScanRig&) = delete;
  ScanRig& operator=(const ScanRig&) = delete;

  [[nodiscard]] std::string WorkHost() const { return root_ + "/WORK"; }

  // Empties the work directory and takes the received marks back, so that
  // every scan does the same work.
  void Reset() {
    ClearReceivedMarks(session_);
    for (const auto& entry : std::filesystem::directory_iterator(WorkHost())) {
      std::filesystem::remove(entry.path());
    }
  }

  MessageScanResult Scan() { return RunMessageScan(session_); }

  [[nodiscard]] std::size_t Marks() const { return session_.received_marks.size(); }

  // The headers the last scan marked, as the base takes them.
  [[nodiscard]] std::vector<MessageBase::HeaderMark> MarkList() const {
    std::vector<MessageBase::HeaderMark> marks;
    for (const ReceivedMark& mark : session_.received_marks) {
      marks.push_back(MessageBase::HeaderMark{mark.position, mark.msg_num});
    }
    return marks;
  }

  [[nodiscard]] const MessageBase& Base() const { return *session_.message_base; }

  // The files the last scan wrote and their sizes.
  [[nodiscard]] std::vector<std::pair<std::string, std::uint64_t>> Outputs() const {
    std::vector<std::pair<std::string, std::uint64_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(WorkHost())) {
      files.emplace_back(entry.path().filename().string(), entry.file_size());
    }
    return files;
  }

  // What the last scan wrote: the sizes of the work directory's files.
  [[nodiscard]] std::uint64_t BytesWritten() const {
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(WorkHost())) {
      total += entry.file_size();
    }
    return total;
  }

  [[nodiscard]] std::size_t FilesWritten() const {
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(WorkHost())) {
      ++files;
    }
    return files;
  }

 private:
  static DoorIoOptions KitOptions() {
    DoorIoOptions options;
    options.use_terminal = false;
    options.local_input_fd = -1;
    return options;
  }

  std::string root_;
  MemoryConsole console_;
  DoorIo io_;
  Session session_;
};

// ---- The baseline -------------------------------------------------------------

class Fd {
 public:
  Fd(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    if (fd_ < 0) throw std::runtime_error(fmt::format("cannot open {}", path));
  }
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int Get() const { return fd_; }

 private:
  int fd_;
};

std::uint64_t ReadOnce(const std::string& path, std::vector<char>& buffer) {
  const Fd file(path, O_RDONLY);
  std::uint64_t total = 0;
  for (;;) {
    const long n = ::read(file.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(fmt::format("cannot read {}", path));
    if (n == 0) return total;
    total += static_cast<std::uint64_t>(n);
  }
}

void WriteBytes(const std::string& path, std::uint64_t bytes, const std::vector<char>& buffer) {
  const Fd file(path, O_WRONLY | O_CREAT | O_TRUNC);
  while (bytes > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, buffer.size()));
    const long n = ::write(file.Get(), buffer.data(), piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(fmt::format("cannot write {}", path));
    bytes -= static_cast<std::uint64_t>(n);
  }
}

// The three files the scan reads, read once each, and `bytes` written.
Timing TimeBaseline(const std::string& root, std::uint64_t bytes) {
  const std::string base = root + "/RA/MSGBASE/";
  const std::string out = root + "/BASELINE.DAT";
  std::filesystem::remove(out);
  std::vector<char> buffer(kCopyChunk);
  const Stopwatch watch;
  for (const char* name : {"MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"}) {
    (void)ReadOnce(base + name, buffer);
  }
  WriteBytes(out, bytes, buffer);
  return watch.Read();
}

// ---- The file work alone -------------------------------------------------------

// What the scan cannot do without, done with plain calls and no conversion
// at all: the three base files read once, every file the scan wrote written
// again with as many bytes (so as many files created), and the same headers
// marked received the way the scan marks them. Its ratio to the baseline is
// the least the scan's ratio can be on this machine.
Timing TimeFileWork(const std::string& root,
                    const std::vector<std::pair<std::string, std::uint64_t>>& outputs,
                    const MessageBase& base, const std::vector<MessageBase::HeaderMark>& marks) {
  const std::string base_dir = root + "/RA/MSGBASE/";
  const std::string out_dir = root + "/FLOOR/";
  std::filesystem::remove_all(out_dir);
  std::filesystem::create_directories(out_dir);
  std::vector<char> buffer(kCopyChunk);
  const Stopwatch watch;
  for (const char* name : {"MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"}) {
    (void)ReadOnce(base_dir + name, buffer);
  }
  for (const auto& [name, size] : outputs) WriteBytes(out_dir + name, size, buffer);
  for (std::size_t i = 0; i < marks.size(); i += 2048) {
    const std::size_t count = std::min<std::size_t>(2048, marks.size() - i);
    (void)base.SetReceivedMany(std::span(marks).subspan(i, count), true);
  }
  const Timing timing = watch.Read();
  (void)base.SetReceivedMany(marks, false);
  return timing;
}

// ---- Peak memory in a process of its own ---------------------------------------

// A "Vm...:" value of /proc/self/status in kB, 0 when missing.
long StatusKb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
  }
  return 0;
}

// The child's part: one scan, then "<resident before> <peak>" in kB.
int ScanOnce(const std::string& root) {
  SystemClock clock;
  ScanRig rig(root, clock);
  rig.Reset();
  const long before_kb = StatusKb("VmRSS");
  (void)rig.Scan();
  const long peak_kb = StatusKb("VmHWM");
  rig.Reset();
  fmt::print("{} {}\n", before_kb, peak_kb);
  return 0;
}

struct PeakMemory {
  long before_kb = 0;
  long peak_kb = 0;
};

PeakMemory MeasurePeak(const std::string& root) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("no pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("no child process");
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    const std::string flag(kChildFlag);
    ::execl("/proc/self/exe", "ostrel-bench-export", flag.c_str(), root.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string reply;
  char buf[256];
  for (long n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  PeakMemory peak;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(reply.c_str(), "%ld %ld", &peak.before_kb, &peak.peak_kb) != 2) {
    throw std::runtime_error("the scan in a process of its own failed");
  }
  return peak;
}

// ---- The whole benchmark ---------------------------------------------------------

int Run(const BenchOptions& bench) {
  ScratchDir dir;
  DemoBoardOptions demo_options;
  demo_options.messages = bench.messages;
  demo_options.message_boards = bench.boards;
  const DemoBoard demo = BuildDemoBoard(dir.Path(), demo_options);
  ::setenv("OSTREL_DRIVE_C", dir.Path().c_str(), 1);

  const PeakMemory peak = MeasurePeak(dir.Path());

  SystemClock clock;
  ScanRig rig(dir.Path(), clock);
  // One scan first: its output is what the baseline writes, and it brings
  // the files into the page cache for both.
  rig.Reset();
  const MessageScanResult first = rig.Scan();
  const std::uint64_t bytes = rig.BytesWritten();
  const std::size_t files = rig.FilesWritten();
  const std::size_t marks = rig.Marks();
  const std::vector<MessageBase::HeaderMark> mark_list = rig.MarkList();
  const auto outputs = rig.Outputs();
  (void)TimeBaseline(dir.Path(), bytes);

  std::vector<double> scan_wall;
  std::vector<double> scan_cpu;
  std::vector<double> base_wall;
  std::vector<double> base_cpu;
  std::vector<double> floor_wall;
  std::vector<double> floor_cpu;
  for (int run = 0; run < bench.runs; ++run) {
    rig.Reset();
    const Timing floor = TimeFileWork(dir.Path(), outputs, rig.Base(), mark_list);
    floor_wall.push_back(floor.wall_ms);
    floor_cpu.push_back(floor.cpu_ms);
    const Stopwatch watch;
    const MessageScanResult result = rig.Scan();
    const Timing scan = watch.Read();
    scan_wall.push_back(scan.wall_ms);
    scan_cpu.push_back(scan.cpu_ms);
    if (result.exported != first.exported || rig.BytesWritten() != bytes) {
      throw std::runtime_error("a scan wrote something else than the first");
    }
    const Timing baseline = TimeBaseline(dir.Path(), bytes);
    base_wall.push_back(baseline.wall_ms);
    base_cpu.push_back(baseline.cpu_ms);
  }
  rig.Reset();

  const auto ratio = [](double ms, double base) { return base > 0 ? ms / base : 0.0; };
  const double wall_ratio = ratio(Median(scan_wall), Median(base_wall));
  const double cpu_ratio = ratio(Median(scan_cpu), Median(base_cpu));
  const double floor_wall_ratio = ratio(Median(floor_wall), Median(base_wall));
  const double floor_cpu_ratio = ratio(Median(floor_cpu), Median(base_cpu));
  const double peak_mb = static_cast<double>(peak.peak_kb) / 1024.0;
  fmt::print("base: {} active and {} deleted messages in {} boards; all 200 boards selected in "
             "all-mail mode, limits {}\n",
             demo.messages, demo.deleted, bench.boards, kMessageLimit);
  fmt::print("scan: {} messages exported, {} marked received, {} bytes in {} files\n",
             first.exported, marks, bytes, files);
  fmt::print("medians of {} runs, wall time and CPU time:\n", bench.runs);
  fmt::print("  {:<48}{:9.3f} ms {:9.3f} ms\n", "read the three base files, write as many bytes",
             Median(base_wall), Median(base_cpu));
  fmt::print("  {:<48}{:9.3f} ms {:9.3f} ms  ratio {:.2f} (wall), {:.2f} (CPU)\n",
             "the scan's file work alone, no conversion", Median(floor_wall), Median(floor_cpu),
             floor_wall_ratio, floor_cpu_ratio);
  fmt::print("  {:<48}{:9.3f} ms {:9.3f} ms  ratio {:.2f} (wall), {:.2f} (CPU)\n",
             "message scan", Median(scan_wall), Median(scan_cpu), wall_ratio, cpu_ratio);
  fmt::print("peak memory of a process running the scan: {:.1f} MB (resident before the scan "
             "{:.1f} MB)\n",
             peak_mb, static_cast<double>(peak.before_kb) / 1024.0);
  fmt::print("scan/baseline: {:.2f} (wall), {:.2f} (CPU); target {:.0f}. peak memory: {:.1f} MB; "
             "target under {:.0f} MB\n",
             wall_ratio, cpu_ratio, kTargetRatio, peak_mb, kTargetPeakMb);
  return 0;
}

int Usage() {
  std::fputs("usage: ostrel-bench-export [--messages N] [--boards B] [--runs R]\n", stderr);
  return 1;
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
  try {
    if (argc == 3 && argv[1] == ostrel::kChildFlag) return ostrel::ScanOnce(argv[2]);
    ostrel::BenchOptions bench;
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg = argv[i];
      const bool has_value = i + 1 < argc;
      using ostrel::bench::ParseCount;
      if (arg == "--messages" && has_value && ParseCount(argv[++i], 0, 32767, bench.messages)) {
        continue;
      }
      if (arg == "--boards" && has_value && ParseCount(argv[++i], 1, 200, bench.boards)) {
        continue;
      }
      if (arg == "--runs" && has_value && ParseCount(argv[++i], 1, 1000, bench.runs)) {
        continue;
      }
      return ostrel::Usage();
    }
    return ostrel::Run(bench);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ostrel-bench-export: %s\n", e.what());
    return 1;
  }
}

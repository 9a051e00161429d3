// ostrel-bench-new-mail: how long the new-mail listing takes on a full-size
// message base, against one read of MSGIDX.BBS.
//   ostrel-bench-new-mail [--messages N] [--boards B] [--runs R]
//
// It builds a demo board (32000 messages in 200 boards by default) in a
// scratch directory, selects all 200 boards for the caller and times, over
// several runs each:
//   - reading MSGIDX.BBS once (MessageBase::ReadIndex);
//   - the high-message look-up of every board from one read of the index;
//   - the new-mail counts of every board from one read of the index, which
//     is the listing's whole use of the message base;
//   - the listing itself, from its start until "<Press Enter>" is on the
//     screen (the wait for the caller's Enter is not the listing's work),
//     for a local logon whose screen is kept in memory only and for a
//     remote caller on a socket pair whose end a thread reads.
// It prints the medians and each one's ratio to the read. The target for the
// listing is at most 3 times the read. For comparison it also times what
// the listing must not do: read the index again for every board.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "door/export/new_mail.hpp"
#include "door/session/console.hpp"
#include "door/session/session.hpp"
#include "formats/board_access.hpp"
#include "formats/msg_index.hpp"
#include "platform/clock.hpp"
#include "platform/door_io.hpp"
#include "platform/line.hpp"
#include "platform/local_console.hpp"
#include "platform/text_screen.hpp"
#include "tools/bench_util.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

using bench::BenchClock;
using bench::MedianOf;
using bench::MsSince;
using bench::ScratchDir;
using bench::TimeMedian;

constexpr double kTargetRatio = 3.0;
constexpr std::string_view kEnterPrompt = "<Press Enter>";

struct BenchOptions {
  int messages = 32000;
  int boards = 200;
  int runs = 9;
};

// The remote caller's end of the line: reads everything the door sends,
// notes when a "<Press Enter>" arrives and answers it with Enter, so that
// every listing ends.
class DrainedCaller {
 public:
  explicit DrainedCaller(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~DrainedCaller() {
    done_ = true;
    thread_.join();
  }
  DrainedCaller(const DrainedCaller&) = delete;
  DrainedCaller& operator=(const DrainedCaller&) = delete;

  // When the last prompt arrived.
  [[nodiscard]] BenchClock::time_point PromptSeen() const {
    return BenchClock::time_point(BenchClock::duration(prompt_seen_.load()));
  }

 private:
  void Run() {
    std::string tail;
    char buf[8192];
    while (!done_) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 10) <= 0) continue;
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) continue;
      tail.append(buf, static_cast<std::size_t>(n));
      for (std::size_t at; (at = tail.find(kEnterPrompt)) != std::string::npos;) {
        prompt_seen_ = BenchClock::now().time_since_epoch().count();
        [[maybe_unused]] const ssize_t sent = ::send(fd_, "\r", 1, 0);
        tail.erase(0, at + kEnterPrompt.size());
      }
      // Only the end can still be the start of a prompt.
      if (tail.size() > kEnterPrompt.size()) tail.erase(0, tail.size() - kEnterPrompt.size());
    }
  }

  int fd_;
  std::atomic<bool> done_{false};
  std::atomic<BenchClock::rep> prompt_seen_{0};
  std::thread thread_;
};

// The local screen's watcher: notes when "<Press Enter>" first shows just
// before the cursor, and answers it at once through `answer`.
class PromptWatch final : public ScreenSink {
 public:
  PromptWatch(TextScreen& screen, std::function<void()> answer)
      : screen_(screen), answer_(std::move(answer)) {
    screen_.AddSink(this);
  }
  ~PromptWatch() override { screen_.RemoveSink(this); }
  PromptWatch(const PromptWatch&) = delete;
  PromptWatch& operator=(const PromptWatch&) = delete;

  void Arm() { seen_.reset(); }
  [[nodiscard]] BenchClock::time_point Seen() const { return seen_.value_or(BenchClock::now()); }

  void ScreenChanged(const TextScreen& screen, const ScreenChange&) override {
    if (seen_) return;
    // The prompt is written last, so it ends at the cursor.
    const Position at = screen.Cursor();
    const int length = static_cast<int>(kEnterPrompt.size());
    // Most notices end elsewhere: the last character tells at once.
    if (at.column <= length || screen.At(at.column - 1, at.row).code != '>') return;
    if (screen.TextAt(at.column - length, at.row, length) == kEnterPrompt) {
      seen_ = BenchClock::now();
      answer_();
    }
  }

 private:
  TextScreen& screen_;
  std::function<void()> answer_;
  std::optional<BenchClock::time_point> seen_;
};

DropFileInfo DemoCaller(bool local) {
  DropFileInfo caller;
  caller.local = local;
  caller.port = local ? 0 : 1;
  caller.baud = local ? 0 : 38400;
  caller.ansi = true;
  caller.caller_first_name = kDemoCallerFirst;
  caller.caller_last_name = kDemoCallerLast;
  caller.full_name = fmt::format("{} {}", kDemoCallerFirst, kDemoCallerLast);
  caller.minutes_left = 60;
  caller.security_level = kDemoCallerSecurity;
  return caller;
}

// What the listing reads, shared by every session of the benchmark.
struct Board {
  std::string base_dir;
  BoardTable boards;
  LastReadRecord last_read;
};

// Times the listing on `io` with a session of the demo caller that has every
// board selected: from its start until `prompt_shown` says "<Press Enter>"
// was shown. `arm` runs before each start.
double TimeListing(DoorIo& io, Clock& clock, const Board& board, int runs,
                   const std::function<void()>& arm,
                   const std::function<BenchClock::time_point()>& prompt_shown) {
  MemoryConsole console;
  Session session(io, clock, console, io.Paths(), {});
  session.boards = board.boards;
  session.last_read = board.last_read;
  for (int b = 1; b <= kMaxBoards; ++b) session.user.SetSelected(b, true);
  session.message_base = std::make_unique<MessageBase>(board.base_dir, clock);
  return MedianOf(runs, [&] {
    arm();
    const auto start = BenchClock::now();
    ListNewMail(session);
    return MsSince(start, prompt_shown());
  });
}

double TimeRemoteListing(SystemClock& clock, const Board& board, int runs) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("no socket pair");
  double median = 0;
  {
    DrainedCaller caller(fds[1]);
    DoorIoOptions options;
    options.use_terminal = false;
    options.local_input_fd = -1;
    options.open_line = [door_fd = fds[0]](int, Clock& line_clock, const LineOptions& line) {
      return OpenLine(LineSetting{.kind = LineKind::kFd, .fd = door_fd}, line_clock, line);
    };
    DoorIo io(clock, options);
    io.StartCall(DemoCaller(false));
    median = TimeListing(io, clock, board, runs, [] {}, [&] { return caller.PromptSeen(); });
    io.Release();
  }
  ::close(fds[0]);
  ::close(fds[1]);
  return median;
}

double TimeLocalListing(SystemClock& clock, const Board& board, int runs) {
  // No keyboard but the in-memory console's: the sysop presses Enter as soon
  // as the prompt shows, so that the door never sleeps between two runs
  // (which would leave the listing's read of the index colder than the
  // back-to-back reads it is compared with).
  DoorIoOptions options;
  options.use_terminal = false;
  options.local_input_fd = -1;
  DoorIo io(clock, options);
  io.StartCall(DemoCaller(true));
  PromptWatch watch(io.Screen(), [&io] {
    if (auto* console = dynamic_cast<NullConsole*>(&io.Console())) {
      console->PushKey(Key::Char('\r'));
    }
  });
  const double median = TimeListing(io, clock, board, runs, [&] { watch.Arm(); },
                                    [&] { return watch.Seen(); });
  io.Release();
  return median;
}

int Run(const BenchOptions& bench) {
  ScratchDir dir;
  DemoBoardOptions demo_options;
  demo_options.messages = bench.messages;
  demo_options.message_boards = bench.boards;
  const DemoBoard demo = BuildDemoBoard(dir.Path(), demo_options);

  SystemClock clock;
  Board board;
  board.base_dir = dir.Path() + "/RA/MSGBASE";
  if (LoadBoardTable(dir.Path() + "/RA/MESSAGES.RA", board.boards).status !=
      BoardTableStatus::kOk) {
    throw std::runtime_error("MESSAGES.RA of the demo board could not be read");
  }
  const MessageBase base(board.base_dir, clock);
  board.last_read = base.ReadLastRead(kDemoCallerUserRecord);

  const double read_ms = TimeMedian(bench.runs, [&] { (void)base.ReadIndex(); });
  const double counts_ms = TimeMedian(bench.runs, [&] {
    (void)CountNewPerBoard(base.ReadIndex(), board.last_read);
  });
  const double high_ms = TimeMedian(bench.runs, [&] {
    const std::vector<MsgIdxRecord> index = base.ReadIndex();
    for (int b = 1; b <= kMaxBoards; ++b) (void)LastMsgNumOnBoard(index, b);
  });
  // What the listing must not do, for comparison: the index read again for
  // every board.
  const double per_board_ms = TimeMedian(bench.runs, [&] {
    for (int b = 1; b <= kMaxBoards; ++b) (void)CountNewOnBoard(base.ReadIndex(), b, board.last_read);
  });
  const double local_ms = TimeLocalListing(clock, board, bench.runs);
  const double remote_ms = TimeRemoteListing(clock, board, bench.runs);

  const auto ratio = [&](double ms) { return read_ms > 0 ? ms / read_ms : 0.0; };
  const auto line = [&](std::string_view what, double ms) {
    fmt::print("  {:<36}{:9.3f} ms  ratio {:6.2f}\n", what, ms, ratio(ms));
  };
  // The boards the listing shows: named and readable for the demo caller.
  CallerAccess caller;
  caller.security_level = kDemoCallerSecurity;
  int listed = 0;
  for (int b = 1; b <= kMaxBoards; ++b) {
    if (board.boards[b].Defined() && CheckBoardAccess(board.boards, b, caller).MayRead) ++listed;
  }
  fmt::print("base: {} active and {} deleted messages in {} boards; all 200 boards selected, "
             "{} listed\n",
             demo.messages, demo.deleted, bench.boards, listed);
  fmt::print("medians of {} runs:\n", bench.runs);
  fmt::print("  {:<36}{:9.3f} ms\n", "read MSGIDX.BBS once", read_ms);
  line("new-mail counts of every board", counts_ms);
  line("high message of every board", high_ms);
  line("(index read again for every board)", per_board_ms);
  line("listing, local logon", local_ms);
  line("listing, remote caller", remote_ms);
  fmt::print("listing/read-once: {:.2f} (local logon), {:.2f} (remote caller); target {:.0f}\n",
             ratio(local_ms), ratio(remote_ms), kTargetRatio);
  return 0;
}

int Usage() {
  std::fputs("usage: ostrel-bench-new-mail [--messages N] [--boards B] [--runs R]\n", stderr);
  return 1;
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
  ostrel::BenchOptions bench;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--messages" && has_value && ostrel::bench::ParseCount(argv[++i], 0, 32767, bench.messages)) {
      continue;
    }
    if (arg == "--boards" && has_value && ostrel::bench::ParseCount(argv[++i], 1, 200, bench.boards)) {
      continue;
    }
    if (arg == "--runs" && has_value && ostrel::bench::ParseCount(argv[++i], 1, 1000, bench.runs)) {
      continue;
    }
    return ostrel::Usage();
  }
  try {
    return ostrel::Run(bench);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ostrel-bench-new-mail: %s\n", e.what());
    return 1;
  }
}

// The Zmodem engine on a bad line: our sender and receiver against each
// other and against lrzsz through a relay that damages, drops or cuts the
// byte stream; cancels from either side; resume after a lost carrier.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <random>
#include <thread>

#include "peer_process.hpp"
#include "zmodem_fixture.hpp"

namespace ostrel::test {
namespace {

// What the relay does to one direction: each byte after the first
// `clean_first` is flipped with odds 1:flip_one_in or dropped with odds
// 1:drop_one_in (0 = never); after `cut_after` bytes the connection ends.
struct Damage {
  unsigned seed = 1;
  int flip_one_in = 0;
  int drop_one_in = 0;
  std::int64_t clean_first = 0;
  std::int64_t cut_after = -1;
};

// A thread that passes bytes between two descriptors, damaging them as told.
// It owns both and closes them when the connection is cut or it goes.
class DamagingRelay {
 public:
  DamagingRelay(int a, int b, Damage a_to_b, Damage b_to_a)
      : ends_{a, b}, damage_{a_to_b, b_to_a}, random_{std::mt19937(a_to_b.seed),
                                                    std::mt19937(b_to_a.seed + 7)} {
    thread_ = std::thread([this] { Run(); });
  }
  DamagingRelay(const DamagingRelay&) = delete;
  DamagingRelay& operator=(const DamagingRelay&) = delete;
  ~DamagingRelay() {
    stop_ = true;
    thread_.join();
    Close();
  }
  [[nodiscard]] int faults() const { return faults_; }

 private:
  void Run() {
    std::array<std::uint8_t, 8192> buffer{};
    while (!stop_ && !closed_) {
      pollfd fds[2] = {{ends_[0], POLLIN, 0}, {ends_[1], POLLIN, 0}};
      if (::poll(fds, 2, 20) <= 0) continue;
      for (int from = 0; from < 2 && !closed_; ++from) {
        if (fds[from].revents == 0) continue;
        const ssize_t n = ::read(ends_[from], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          Close();
          break;
        }
        Pass(from, std::span(buffer.data(), static_cast<std::size_t>(n)));
      }
    }
  }

  void Pass(int from, std::span<std::uint8_t> bytes) {
    const Damage& damage = damage_[from];
    std::mt19937& random = random_[from];
    std::vector<std::uint8_t> out;
    for (std::uint8_t byte : bytes) {
      if (damage.cut_after >= 0 && passed_[from] >= damage.cut_after) {
        Send(1 - from, out);
        Close();
        return;
      }
      const bool may = ++passed_[from] > damage.clean_first;
      if (may && damage.drop_one_in > 0 && random() % damage.drop_one_in == 0) {
        ++faults_;
        continue;
      }
      if (may && damage.flip_one_in > 0 && random() % damage.flip_one_in == 0) {
        ++faults_;
        byte ^= static_cast<std::uint8_t>(1 + random() % 255);
      }
      out.push_back(byte);
    }
    Send(1 - from, out);
  }

  void Send(int to, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !stop_) {
      const ssize_t n = ::write(ends_[to], bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        Close();
        return;
      }
    }
  }

  void Close() {
    if (closed_.exchange(true)) return;
    for (int fd : ends_) {
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  std::array<int, 2> ends_;
  std::array<Damage, 2> damage_;
  std::array<std::mt19937, 2> random_;
  std::array<std::int64_t, 2> passed_{};
  std::atomic<bool> stop_{false};
  std::atomic<bool> closed_{false};
  std::atomic<int> faults_{0};
  std::thread thread_;
};

// Our sender on one socketpair, our receiver on another, the relay between.
struct RelayedPair {
  RelayedPair(Damage to_receiver, Damage to_sender) {
    int near[2];
    int far[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, near) != 0) std::abort();
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, far) != 0) std::abort();
    send_fd = near[0];
    receive_fd = far[1];
    sender = std::make_unique<FdLine>(send_fd, send_fd, "sender", clock, 30'000);
    receiver = std::make_unique<FdLine>(receive_fd, receive_fd, "receiver", clock, 30'000);
    relay = std::make_unique<DamagingRelay>(near[1], far[0], to_receiver, to_sender);
  }
  ~RelayedPair() {
    relay.reset();
    sender.reset();
    receiver.reset();
    ::close(send_fd);
    ::close(receive_fd);
  }
  SystemClock clock;
  int send_fd = -1;
  int receive_fd = -1;
  std::unique_ptr<Line> sender;
  std::unique_ptr<Line> receiver;
  std::unique_ptr<DamagingRelay> relay;
};

EngineOptions ShortWaits(EngineOptions options) {
  options.handshake_wait_ms = 2'000;
  options.char_wait_ms = 2'000;
  return options;
}

// Damage in the data, in the headers back, and lost bytes: the files still
// arrive whole, after ZRPOS rounds that the observers count.
TEST(ZmodemFaultTest, OurPairRecoversFromDamage) {
  struct Case {
    std::string what;
    Damage to_receiver;
    Damage to_sender;
  };
  const std::vector<Case> cases = {
      {"flips in the data", {1, 20'000, 0, 2'000}, {}},
      {"drops in the data", {2, 0, 20'000, 2'000}, {}},
      {"flips both ways", {3, 30'000, 0, 2'000}, {4, 150, 0, 200}},
  };
  for (const Case& c : cases) {
    TempDir source;
    TempDir target;
    const ByteVec first = TestData(400'000, 11);
    const ByteVec second = TestData(5'000, 12);
    EngineOptions send_options;
    send_options.files = {source / "one.bin", source / "two.bin"};
    WriteBytes(send_options.files[0], first);
    WriteBytes(send_options.files[1], second);
    EngineOptions receive_options;
    receive_options.receive_dir = target.Path();

    RelayedPair pair(c.to_receiver, c.to_sender);
    RecordingObserver send_observer;
    RecordingObserver receive_observer;
    const PairResult result =
        RunPair(*pair.sender, *pair.receiver, pair.clock, ShortWaits(send_options),
                ShortWaits(receive_options), send_observer, receive_observer);
    EXPECT_EQ(result.sent.status, ProtocolStatus::kOk)
        << c.what << ": " << ProtocolStatusText(result.sent.status);
    EXPECT_EQ(result.received.status, ProtocolStatus::kOk)
        << c.what << ": " << ProtocolStatusText(result.received.status);
    EXPECT_TRUE(ReadBytes(target / "one.bin") == first) << c.what;
    EXPECT_TRUE(ReadBytes(target / "two.bin") == second) << c.what;
    EXPECT_GT(pair.relay->faults(), 0) << c.what;
    EXPECT_GT(receive_observer.last.total_errors + send_observer.last.total_errors, 0) << c.what;
  }
}

// Damage on the way from sz to our receiver and from our sender to rz.
TEST(ZmodemFaultTest, LrzszPeersRecoverWithUs) {
  const ByteVec data = TestData(300'000, 21);
  {
    TempDir source;
    TempDir target;
    WriteBytes(source / "up.rep", data);
    int ours[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ours), 0);
    PeerProcess sz({"sz", "-q", source / "up.rep"}, source.Path(), PeerWire::kSocketPair);
    DamagingRelay relay(::dup(sz.fd()), ours[0], {5, 25'000, 0, 2'000}, {});
    SystemClock clock;
    FdLine line(ours[1], ours[1], "ours", clock, 30'000);
    EngineOptions options;
    options.receive_dir = target.Path();
    RecordingObserver observer;
    const EngineResult result = ZmodemReceive(line, clock, ShortWaits(options), observer);
    EXPECT_EQ(result.status, ProtocolStatus::kOk) << ProtocolStatusText(result.status);
    EXPECT_EQ(sz.Wait(), 0);
    EXPECT_TRUE(ReadBytes(target / "up.rep") == data);
    EXPECT_GT(observer.last.total_errors, 0);
    ::close(ours[1]);
  }
  {
    TempDir source;
    TempDir target;
    WriteBytes(source / "down.qwk", data);
    int ours[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ours), 0);
    PeerProcess rz({"rz"}, target.Path(), PeerWire::kSocketPair);
    DamagingRelay relay(ours[0], ::dup(rz.fd()), {6, 25'000, 0, 2'000}, {});
    SystemClock clock;
    FdLine line(ours[1], ours[1], "ours", clock, 30'000);
    EngineOptions options;
    options.files = {source / "down.qwk"};
    RecordingObserver observer;
    const EngineResult result = ZmodemSend(line, clock, ShortWaits(options), observer);
    EXPECT_EQ(result.status, ProtocolStatus::kOk) << ProtocolStatusText(result.status);
    EXPECT_EQ(rz.Wait(), 0);
    EXPECT_TRUE(ReadBytes(target / "down.qwk") == data);
    EXPECT_GT(observer.last.total_errors, 0);
    ::close(ours[1]);
  }
}

// The sysop stops the transfer on either side: that side ends with
// kAbortedLocally, the other end sees the CANs and fails too.
TEST(ZmodemFaultTest, CancelFromEitherSideEndsBoth) {
  for (bool sender_aborts : {true, false}) {
    TempDir source;
    TempDir target;
    EngineOptions send_options;
    send_options.files = {source / "big.bin"};
    WriteBytes(send_options.files[0], TestData(4 << 20));
    EngineOptions receive_options;
    receive_options.receive_dir = target.Path();
    LinePair lines;
    RecordingObserver send_observer;
    RecordingObserver receive_observer;
    (sender_aborts ? send_observer : receive_observer).abort_after_bytes = 100'000;
    const PairResult result = RunPair(lines.a(), lines.b(), lines.clock(), ShortWaits(send_options),
                                      ShortWaits(receive_options), send_observer, receive_observer);
    const EngineResult& aborting = sender_aborts ? result.sent : result.received;
    const EngineResult& other = sender_aborts ? result.received : result.sent;
    EXPECT_EQ(aborting.status, ProtocolStatus::kAbortedLocally) << sender_aborts;
    EXPECT_EQ(other.status, ProtocolStatus::kCancelledByPeer)
        << sender_aborts << ": " << ProtocolStatusText(other.status);
    EXPECT_TRUE(result.sent.files_done.empty());
    EXPECT_TRUE(result.received.files_done.empty());
  }
}

// Our cancel stops lrzsz too (it exits with a failure).
TEST(ZmodemFaultTest, OurCancelStopsLrzsz) {
  TempDir source;
  TempDir target;
  WriteBytes(source / "big.bin", TestData(4 << 20));
  {
    PeerProcess rz({"rz"}, target.Path(), PeerWire::kSocketPair);
    EngineOptions options;
    options.files = {source / "big.bin"};
    RecordingObserver observer;
    observer.abort_after_bytes = 100'000;
    EXPECT_EQ(ZmodemSend(rz.line(), rz.clock(), options, observer).status,
              ProtocolStatus::kAbortedLocally);
    EXPECT_NE(rz.Wait(), 0);
  }
  {
    PeerProcess sz({"sz", "-q", source / "big.bin"}, source.Path(), PeerWire::kSocketPair);
    EngineOptions options;
    options.receive_dir = target.Path();
    RecordingObserver observer;
    observer.abort_after_bytes = 100'000;
    EXPECT_EQ(ZmodemReceive(sz.line(), sz.clock(), options, observer).status,
              ProtocolStatus::kAbortedLocally);
    EXPECT_NE(sz.Wait(), 0);
  }
}

// The line drops in the middle: both ends report the lost carrier; the
// receiver keeps what arrived whole, and sz -r later resumes from there.
TEST(ZmodemFaultTest, LostCarrierThenResume) {
  TempDir source;
  TempDir target;
  const ByteVec data = TestData(600'000, 31);
  EngineOptions send_options;
  send_options.files = {source / "packet.qwk"};
  WriteBytes(send_options.files[0], data);
  EngineOptions receive_options;
  receive_options.receive_dir = target.Path();
  {
    RelayedPair pair({1, 0, 0, 0, 250'000}, {});
    RecordingObserver send_observer;
    RecordingObserver receive_observer;
    const PairResult result =
        RunPair(*pair.sender, *pair.receiver, pair.clock, ShortWaits(send_options),
                ShortWaits(receive_options), send_observer, receive_observer);
    EXPECT_EQ(result.sent.status, ProtocolStatus::kCarrierLost);
    EXPECT_EQ(result.received.status, ProtocolStatus::kCarrierLost);
  }
  const ByteVec partial = *ReadBytes(target / "packet.qwk");
  ASSERT_GT(partial.size(), 100'000u);
  ASSERT_LT(partial.size(), data.size());
  EXPECT_TRUE(std::equal(partial.begin(), partial.end(), data.begin()));

  PeerProcess sz({"sz", "-q", "-r", source / "packet.qwk"}, source.Path(), PeerWire::kSocketPair);
  RecordingObserver observer;
  const EngineResult result = ZmodemReceive(sz.line(), sz.clock(), receive_options, observer);
  EXPECT_EQ(result.status, ProtocolStatus::kOk);
  EXPECT_EQ(sz.Wait(), 0);
  EXPECT_TRUE(ReadBytes(target / "packet.qwk") == data);
  EXPECT_EQ(observer.last.start_offset, static_cast<std::int64_t>(partial.size()));
}

// Our sender and receiver together: the edge sizes and 1 MiB in one batch,
// every byte value; a name with a path lands in the receive directory only.
TEST(ZmodemFaultTest, OurPairMovesABatch) {
  TempDir source;
  TempDir target;
  EngineOptions send_options;
  std::vector<ByteVec> contents;
  const std::vector<std::size_t> sizes = {0, 1, 127, 128, 129, 1023, 1024, 1025, 1 << 20};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    contents.push_back(TestData(sizes[i], static_cast<unsigned>(40 + i)));
    send_options.files.push_back(source / ("f" + std::to_string(i)));
    WriteBytes(send_options.files.back(), contents.back());
  }
  EngineOptions receive_options;
  receive_options.receive_dir = target.Path();
  LinePair lines;
  RecordingObserver send_observer;
  RecordingObserver receive_observer;
  const PairResult result = RunPair(lines.a(), lines.b(), lines.clock(), send_options,
                                    receive_options, send_observer, receive_observer);
  EXPECT_EQ(result.sent.status, ProtocolStatus::kOk);
  EXPECT_EQ(result.received.status, ProtocolStatus::kOk);
  EXPECT_EQ(result.sent.files_done, send_options.files);
  ASSERT_EQ(result.received.files_done.size(), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(result.received.files_done[i], target / ("f" + std::to_string(i)));
    EXPECT_TRUE(ReadBytes(target / ("f" + std::to_string(i))) == contents[i]) << sizes[i];
  }
  EXPECT_EQ(receive_observer.last.check_type, CheckType::kCrc32);
  EXPECT_EQ(receive_observer.max_bytes_done, 1 << 20);
}

}  // namespace
}  // namespace ostrel::test

// The Zmodem engine on a bad line: our sender and receiver against each
// other and against lrzsz through a relay that damages, drops or cuts the
// byte stream; cancels from either side; resume after a lost carrier.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "fault_relay.hpp"
#include "peer_process.hpp"
#include "zmodem_fixture.hpp"

namespace ostrel::test {
namespace {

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
    FaultPlan to_receiver;
    FaultPlan to_sender;
  };
  const std::vector<Case> cases = {
      {"flips in the data", {.seed = 1, .flip_one_in = 20'000, .clean_first = 2'000}, {}},
      {"drops in the data", {.seed = 2, .drop_one_in = 20'000, .clean_first = 2'000}, {}},
      {"flips both ways",
       {.seed = 3, .flip_one_in = 30'000, .clean_first = 2'000},
       {.seed = 4, .flip_one_in = 150, .clean_first = 200}},
  };
  for (const Case& c : cases) {
    TempDir source;
    TempDir target;
    const ByteVec first = ZmodemTestData(400'000, 11);
    const ByteVec second = ZmodemTestData(5'000, 12);
    EngineOptions send_options;
    send_options.files = {source / "one.bin", source / "two.bin"};
    WriteBytes(send_options.files[0], first);
    WriteBytes(send_options.files[1], second);
    EngineOptions receive_options;
    receive_options.receive_dir = target.Path();

    EnginePair pair(c.to_receiver, c.to_sender);
    StatusRecorder send_observer;
    StatusRecorder receive_observer;
    const PairResult result = RunPair(pair, ShortWaits(send_options), ShortWaits(receive_options),
                                      send_observer, receive_observer);
    EXPECT_EQ(result.sent.status, ProtocolStatus::kOk)
        << c.what << ": " << ProtocolStatusText(result.sent.status);
    EXPECT_EQ(result.received.status, ProtocolStatus::kOk)
        << c.what << ": " << ProtocolStatusText(result.received.status);
    EXPECT_TRUE(ReadBytes(target / "one.bin") == first) << c.what;
    EXPECT_TRUE(ReadBytes(target / "two.bin") == second) << c.what;
    EXPECT_GT(pair.relay().faults(), 0) << c.what;
    EXPECT_GT(receive_observer.last.total_errors + send_observer.last.total_errors, 0) << c.what;
  }
}

// Damage on the way from sz to our receiver and from our sender to rz.
TEST(ZmodemFaultTest, LrzszPeersRecoverWithUs) {
  const ByteVec data = ZmodemTestData(300'000, 21);
  {
    TempDir source;
    TempDir target;
    WriteBytes(source / "up.rep", data);
    int ours[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ours), 0);
    PeerProcess sz({"sz", "-q", source / "up.rep"}, source.Path(), PeerWire::kSocketPair);
    FaultRelay relay(::dup(sz.fd()), ours[0],
                     {.seed = 5, .flip_one_in = 25'000, .clean_first = 2'000}, {});
    SystemClock clock;
    FdLine line(ours[1], ours[1], "ours", clock, 30'000);
    EngineOptions options;
    options.receive_dir = target.Path();
    StatusRecorder observer;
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
    FaultRelay relay(ours[0], ::dup(rz.fd()),
                     {.seed = 6, .flip_one_in = 25'000, .clean_first = 2'000}, {});
    SystemClock clock;
    FdLine line(ours[1], ours[1], "ours", clock, 30'000);
    EngineOptions options;
    options.files = {source / "down.qwk"};
    StatusRecorder observer;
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
    WriteBytes(send_options.files[0], ZmodemTestData(4 << 20));
    EngineOptions receive_options;
    receive_options.receive_dir = target.Path();
    EnginePair pair;
    StatusRecorder send_observer;
    StatusRecorder receive_observer;
    (sender_aborts ? send_observer : receive_observer).abort_when = AbortAfter(100'000);
    const PairResult result = RunPair(pair, ShortWaits(send_options), ShortWaits(receive_options),
                                      send_observer, receive_observer);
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
  WriteBytes(source / "big.bin", ZmodemTestData(4 << 20));
  {
    PeerProcess rz({"rz"}, target.Path(), PeerWire::kSocketPair);
    EngineOptions options;
    options.files = {source / "big.bin"};
    StatusRecorder observer;
    observer.abort_when = AbortAfter(100'000);
    EXPECT_EQ(ZmodemSend(rz.line(), rz.clock(), options, observer).status,
              ProtocolStatus::kAbortedLocally);
    EXPECT_NE(rz.Wait(), 0);
  }
  {
    PeerProcess sz({"sz", "-q", source / "big.bin"}, source.Path(), PeerWire::kSocketPair);
    EngineOptions options;
    options.receive_dir = target.Path();
    StatusRecorder observer;
    observer.abort_when = AbortAfter(100'000);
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
  const ByteVec data = ZmodemTestData(600'000, 31);
  EngineOptions send_options;
  send_options.files = {source / "packet.qwk"};
  WriteBytes(send_options.files[0], data);
  EngineOptions receive_options;
  receive_options.receive_dir = target.Path();
  {
    EnginePair pair({.cut_after = 250'000}, {});
    StatusRecorder send_observer;
    StatusRecorder receive_observer;
    const PairResult result = RunPair(pair, ShortWaits(send_options), ShortWaits(receive_options),
                                      send_observer, receive_observer);
    EXPECT_EQ(result.sent.status, ProtocolStatus::kCarrierLost);
    EXPECT_EQ(result.received.status, ProtocolStatus::kCarrierLost);
  }
  const ByteVec partial = *ReadBytes(target / "packet.qwk");
  ASSERT_GT(partial.size(), 100'000u);
  ASSERT_LT(partial.size(), data.size());
  EXPECT_TRUE(std::equal(partial.begin(), partial.end(), data.begin()));

  PeerProcess sz({"sz", "-q", "-r", source / "packet.qwk"}, source.Path(), PeerWire::kSocketPair);
  StatusRecorder observer;
  const EngineResult result = ZmodemReceive(sz.line(), sz.clock(), receive_options, observer);
  EXPECT_EQ(result.status, ProtocolStatus::kOk);
  EXPECT_EQ(sz.Wait(), 0);
  EXPECT_TRUE(ReadBytes(target / "packet.qwk") == data);
  EXPECT_EQ(observer.last.start_offset, static_cast<std::int64_t>(partial.size()));
}

// The door's own topology: our engine on a terminal (the slave side of a
// pty, which the line puts in raw mode), lrzsz on a socket, a plain relay
// between the pty master and the socket. 1 MiB with every byte value goes
// both ways.
TEST(ZmodemFaultTest, OurEngineOnATerminal) {
  const ByteVec data = ZmodemTestData(1 << 20, 51);
  for (bool we_send : {true, false}) {
    TempDir source;
    TempDir target;
    WriteBytes(source / "packet.bin", data);
    std::unique_ptr<PeerProcess> peer;
    if (we_send) {
      peer = std::make_unique<PeerProcess>(std::vector<std::string>{"rz"}, target.Path(),
                                           PeerWire::kSocketPair);
    } else {
      peer =
          std::make_unique<PeerProcess>(std::vector<std::string>{"sz", "-q", source / "packet.bin"},
                                        source.Path(), PeerWire::kSocketPair);
    }
    {
      PtyBridge bridge(peer->fd());
      SystemClock clock;
      StatusRecorder observer;
      EngineOptions options;
      options.files = {source / "packet.bin"};
      options.receive_dir = target.Path();
      const EngineResult result = we_send ? ZmodemSend(bridge.line(), clock, options, observer)
                                          : ZmodemReceive(bridge.line(), clock, options, observer);
      EXPECT_EQ(result.status, ProtocolStatus::kOk)
          << we_send << ": " << ProtocolStatusText(result.status);
      EXPECT_EQ(peer->Wait(), 0) << we_send;
    }
    EXPECT_TRUE(ReadBytes(target / "packet.bin") == data) << we_send;
  }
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
    contents.push_back(ZmodemTestData(sizes[i], static_cast<std::uint32_t>(40 + i)));
    send_options.files.push_back(source / ("f" + std::to_string(i)));
    WriteBytes(send_options.files.back(), contents.back());
  }
  EngineOptions receive_options;
  receive_options.receive_dir = target.Path();
  EnginePair pair;
  StatusRecorder send_observer;
  StatusRecorder receive_observer;
  const PairResult result =
      RunPair(pair, send_options, receive_options, send_observer, receive_observer);
  EXPECT_EQ(result.sent.status, ProtocolStatus::kOk);
  EXPECT_EQ(result.received.status, ProtocolStatus::kOk);
  EXPECT_EQ(result.sent.files_done, send_options.files);
  ASSERT_EQ(result.received.files_done.size(), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(result.received.files_done[i], target / ("f" + std::to_string(i)));
    EXPECT_TRUE(ReadBytes(target / ("f" + std::to_string(i))) == contents[i]) << sizes[i];
  }
  EXPECT_EQ(receive_observer.last.check_type, CheckType::kCrc32);
  EXPECT_EQ(receive_observer.last.bytes_done, 1 << 20);
}

}  // namespace
}  // namespace ostrel::test

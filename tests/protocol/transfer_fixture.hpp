// Test support for the transfer engines: an observer that keeps what it was
// shown and can ask for an abort, file contents with every byte value in
// them, and wires for two ends (our engine against our engine through a
// fault relay; our engine on a pty bridged to an lrzsz program's socket).
#pragma once

#include <pty.h>
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fault_relay.hpp"
#include "platform/clock.hpp"
#include "platform/fd_line.hpp"
#include "platform/protocol/protocol_engine.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel::test {

class StatusRecorder final : public TransferObserver {
 public:
  void Show(const TransferStatus& status, bool first) override {
    if (first) ++first_calls;
    ++calls;
    last = status;
    max_total_errors = std::max(max_total_errors, status.total_errors);
  }
  bool AbortRequested() override { return abort_when && abort_when(last); }

  std::function<bool(const TransferStatus&)> abort_when;
  TransferStatus last;
  int first_calls = 0;
  int calls = 0;
  int max_total_errors = 0;
};

// `size` bytes from a seeded generator; the first 256 (when there is room)
// are every byte value once, so that each control byte goes over the wire.
inline std::vector<std::uint8_t> PatternedData(std::size_t size, std::uint32_t seed = 7) {
  std::vector<std::uint8_t> data(size);
  std::mt19937 rng(seed);
  for (std::size_t i = 0; i < size; ++i) {
    data[i] =
        i < 256 && size >= 256 ? static_cast<std::uint8_t>(i) : static_cast<std::uint8_t>(rng());
  }
  return data;
}

inline std::pair<int, int> MakeSocketPair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
  return {fds[0], fds[1]};
}

// Two engine ends joined through a FaultRelay: sender <-> relay <-> receiver.
class EnginePair {
 public:
  explicit EnginePair(FaultPlan to_receiver = {}, FaultPlan to_sender = {}) {
    const auto [sender, relay_a] = MakeSocketPair();
    const auto [relay_b, receiver] = MakeSocketPair();
    sender_fd_.Reset(sender);
    receiver_fd_.Reset(receiver);
    relay_ = std::make_unique<FaultRelay>(relay_a, relay_b, to_receiver, to_sender);
    sender_line_ = std::make_unique<FdLine>(sender, sender, "sender", clock_, 10'000);
    receiver_line_ = std::make_unique<FdLine>(receiver, receiver, "receiver", clock_, 10'000);
  }
  ~EnginePair() {
    sender_line_.reset();
    receiver_line_.reset();
    relay_.reset();
  }

  Line& sender() { return *sender_line_; }
  Line& receiver() { return *receiver_line_; }
  Clock& clock() { return clock_; }
  FaultRelay& relay() { return *relay_; }

 private:
  SystemClock clock_;
  UniqueFd sender_fd_;
  UniqueFd receiver_fd_;
  std::unique_ptr<FaultRelay> relay_;
  std::unique_ptr<Line> sender_line_;
  std::unique_ptr<Line> receiver_line_;
};

// Our end on the slave side of a pty (raw, as the door's line puts it),
// bridged to `peer_fd` (an lrzsz program's socket; a dup is taken).
class PtyBridge {
 public:
  explicit PtyBridge(int peer_fd) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty");
    slave_fd_.Reset(slave);
    relay_ = std::make_unique<FaultRelay>(master, ::dup(peer_fd), FaultPlan{}, FaultPlan{},
                                          kPtyLingerMs);
    line_ = std::make_unique<FdLine>(slave, slave, "pty", clock_, 10'000);
  }
  ~PtyBridge() {
    line_.reset();
    relay_.reset();
  }
  Line& line() { return *line_; }

 private:
  SystemClock clock_;
  UniqueFd slave_fd_;
  std::unique_ptr<FaultRelay> relay_;
  std::unique_ptr<Line> line_;
};

}  // namespace ostrel::test

// Test support for the Zmodem engine: an observer that records what it is
// shown (and can ask for an abort), file contents that hold every byte
// value, and our sender and receiver run against each other over a
// socketpair, each on its own thread.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/fd_line.hpp"
#include "platform/protocol/zmodem.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel::test {

class RecordingObserver final : public TransferObserver {
 public:
  void Show(const TransferStatus& status, bool first) override {
    if (first) ++first_calls;
    ++calls;
    last = status;
    if (status.bytes_done > max_bytes_done) max_bytes_done = status.bytes_done;
  }
  bool AbortRequested() override {
    return abort_after_bytes >= 0 && last.bytes_done >= abort_after_bytes;
  }

  int first_calls = 0;
  int calls = 0;
  std::int64_t max_bytes_done = 0;
  std::int64_t abort_after_bytes = -1;  // ask for an abort once this far
  TransferStatus last;
};

// `size` bytes of seeded random data that, from 256 bytes on, holds every
// byte value, and "@\r" pairs (the escaped CR case).
inline ByteVec TestData(std::size_t size, unsigned seed = 1) {
  ByteVec data(size);
  std::mt19937 random(seed);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  for (std::size_t i = 0; i < size && i < 256; ++i) data[i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 300; i + 1 < size; i += 997) {
    data[i] = '@';
    data[i + 1] = '\r';
  }
  return data;
}

// A line in memory: reads take what `input` holds (and time out at once
// when it is empty), writes are kept in `written`.
class MemoryLine final : public Line {
 public:
  explicit MemoryLine(ByteVec bytes = {}) : input(std::move(bytes)) {}
  LineStatus Write(std::span<const std::uint8_t> bytes) override {
    written.insert(written.end(), bytes.begin(), bytes.end());
    return LineStatus::kOk;
  }
  using Line::Write;
  ReadResult Read(std::span<std::uint8_t> buffer, std::int64_t) override {
    if (at == input.size()) return {carrier ? LineStatus::kTimeout : LineStatus::kCarrierLost, 0};
    const std::size_t count = std::min(buffer.size(), input.size() - at);
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), count, buffer.begin());
    at += count;
    return {LineStatus::kOk, count};
  }
  bool Carrier() override { return carrier; }
  LineStatus Drain() override { return LineStatus::kOk; }
  void PurgeInput() override { at = input.size(); }
  void DropDtr(std::int64_t) override { carrier = false; }
  std::optional<LineDescriptors> Descriptors() const override { return std::nullopt; }
  std::string Describe() const override { return "memory"; }

  ByteVec input;
  std::size_t at = 0;
  ByteVec written;
  bool carrier = true;
};

// Two connected lines on a socketpair.
class LinePair {
 public:
  LinePair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    a_fd_ = fds[0];
    b_fd_ = fds[1];
    a_ = std::make_unique<FdLine>(a_fd_, a_fd_, "a", clock_, 30'000);
    b_ = std::make_unique<FdLine>(b_fd_, b_fd_, "b", clock_, 30'000);
  }
  LinePair(const LinePair&) = delete;
  LinePair& operator=(const LinePair&) = delete;
  ~LinePair() {
    a_.reset();
    b_.reset();
    ::close(a_fd_);
    ::close(b_fd_);
  }
  Line& a() { return *a_; }
  Line& b() { return *b_; }
  Clock& clock() { return clock_; }

 private:
  SystemClock clock_;
  int a_fd_ = -1;
  int b_fd_ = -1;
  std::unique_ptr<Line> a_;
  std::unique_ptr<Line> b_;
};

struct PairResult {
  EngineResult sent;
  EngineResult received;
};

// Our sender on `send_line`, our receiver on `receive_line`, at once.
inline PairResult RunPair(Line& send_line, Line& receive_line, Clock& clock,
                          const EngineOptions& send_options, const EngineOptions& receive_options,
                          RecordingObserver& send_observer,
                          RecordingObserver& receive_observer) {
  PairResult result;
  std::thread receiver([&] {
    result.received = ZmodemReceive(receive_line, clock, receive_options, receive_observer);
  });
  result.sent = ZmodemSend(send_line, clock, send_options, send_observer);
  receiver.join();
  return result;
}

}  // namespace ostrel::test

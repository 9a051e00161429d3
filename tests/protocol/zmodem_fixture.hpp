// Test support for the Zmodem engine, on top of the shared transfer
// fixture: file contents that also hold "@" CR pairs (the escaped CR case),
// a line in memory for scripted input, and our sender and receiver run
// against each other, each on its own thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/protocol/zmodem.hpp"
#include "tests/platform/temp_dir.hpp"
#include "transfer_fixture.hpp"

namespace ostrel::test {

// PatternedData with an "@" CR pair every 997 bytes from offset 300.
inline ByteVec ZmodemTestData(std::size_t size, std::uint32_t seed = 1) {
  ByteVec data = PatternedData(size, seed);
  for (std::size_t i = 300; i + 1 < size; i += 997) {
    data[i] = '@';
    data[i + 1] = '\r';
  }
  return data;
}

// Stops the transfer once this many bytes of a file are done.
inline std::function<bool(const TransferStatus&)> AbortAfter(std::int64_t bytes) {
  return [bytes](const TransferStatus& status) { return status.bytes_done >= bytes; };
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

struct PairResult {
  EngineResult sent;
  EngineResult received;
};

// Our sender and our receiver at once on the two ends of `pair`.
inline PairResult RunPair(EnginePair& pair, const EngineOptions& send_options,
                          const EngineOptions& receive_options, StatusRecorder& send_observer,
                          StatusRecorder& receive_observer) {
  PairResult result;
  std::thread receiver([&] {
    result.received =
        ZmodemReceive(pair.receiver(), pair.clock(), receive_options, receive_observer);
  });
  result.sent = ZmodemSend(pair.sender(), pair.clock(), send_options, send_observer);
  receiver.join();
  return result;
}

}  // namespace ostrel::test

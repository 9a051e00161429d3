// A telnet connection on an inherited socket.
#include "platform/telnet_line.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

namespace ostrel {

namespace {

// PurgeInput reads at most this many chunks from a peer that keeps sending.
constexpr int kPurgeChunks = 256;

}  // namespace

TelnetLine::TelnetLine(int socket, Clock& clock, std::int64_t stall_ms)
    : channel_(socket, socket, clock, stall_ms), clock_(clock), socket_(socket) {
  // A failure shows as a lost carrier on the first call.
  (void)channel_.Write(codec_.Opening());
}

LineStatus TelnetLine::Write(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> encoded;
  codec_.Encode(bytes, encoded);
  return channel_.Write(encoded);
}

std::vector<std::uint8_t> TelnetLine::Take(std::span<const std::uint8_t> raw) {
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> replies;
  codec_.Decode(raw, data, replies);
  // A failed answer shows as a lost carrier (or stall) on the next call.
  if (!replies.empty()) (void)channel_.Write(replies);
  return data;
}

ReadResult TelnetLine::Read(std::span<std::uint8_t> buffer, std::int64_t timeout_ms) {
  if (buffer.empty()) return channel_.Read(buffer, 0);
  const std::int64_t deadline = clock_.MonotonicMs() + timeout_ms;
  // Data never decodes to more bytes than were read, so reading at most
  // `buffer.size()` raw bytes leaves nothing over.
  std::vector<std::uint8_t> raw(buffer.size());
  std::int64_t wait = timeout_ms;
  for (;;) {
    const ReadResult got = channel_.Read(raw, wait);
    if (got.status != LineStatus::kOk) return got;
    const std::vector<std::uint8_t> data = Take(std::span(raw).first(got.count));
    if (!data.empty()) {
      std::copy(data.begin(), data.end(), buffer.begin());
      return {LineStatus::kOk, data.size()};
    }
    if (timeout_ms >= 0) {
      wait = std::max<std::int64_t>(0, deadline - clock_.MonotonicMs());
      if (wait == 0) return {LineStatus::kTimeout, 0};
    }
  }
}

bool TelnetLine::Carrier() { return channel_.PeerPresent(); }

LineStatus TelnetLine::Drain() { return channel_.Drain(); }

void TelnetLine::PurgeInput() {
  // Read and decode rather than throw away raw bytes, so that negotiation
  // is still answered and the codec does not lose its place in a command.
  std::array<std::uint8_t, 4096> raw{};
  for (int chunk = 0; chunk < kPurgeChunks; ++chunk) {
    const ReadResult got = channel_.Read(raw, 0);
    if (got.status != LineStatus::kOk) return;
    (void)Take(std::span(raw).first(got.count));
  }
}

void TelnetLine::DropDtr(std::int64_t /*low_ms*/) {
  (void)channel_.Drain();
  channel_.HangUp();
}

std::string TelnetLine::Describe() const { return fmt::format("telnet:{}", socket_); }

}  // namespace ostrel

/*
 * Holds what both ends of a transfer share. Outgoing frames collect in out_, and Flush sends them
 * in one write; SendHex appends a hex header and flushes at once. Show measures elapsed time from
 * file_start_ms_, which StartFile resets for each file, and tells the observer whether this is the
 * first display. Cancel sends the abort string and then reads the line until it falls quiet.
 */
#include "platform/protocol/zmodem_link.hpp"

#include <string>
#include <utility>

namespace ostrel::zmodem {
namespace {

// A stalled output is treated as a timeout, and so is any status not listed.
ProtocolStatus FromLine(LineStatus status) {
  switch (status) {
    case LineStatus::kOk: return ProtocolStatus::kOk;
    case LineStatus::kCarrierLost: return ProtocolStatus::kCarrierLost;
    case LineStatus::kTimeout:
    case LineStatus::kOutputStalled: return ProtocolStatus::kTimeout;
  }
  return ProtocolStatus::kTimeout;
}

}  // namespace

ZmodemLink::ZmodemLink(Line& line, Clock& clock, TransferObserver& observer)
    : line_(line), clock_(clock), observer_(observer), input_(line, observer) {
  status_.protocol_name = "Zmodem";
  status_.block_size = 1024;
  out_.reserve(80 * 1024);
  // Set here as well, so a Show before the first StartFile measures from construction.
  file_start_ms_ = clock_.MonotonicMs();
}

ProtocolStatus ZmodemLink::Flush() {
  if (out_.empty()) return ProtocolStatus::kOk;
  const LineStatus written = line_.Write(out_);
  // The buffer is emptied even after a failed write, so stale frames are never sent with a later
  // one.
  out_.clear();
  return FromLine(written);
}

ProtocolStatus ZmodemLink::SendHex(const Header& header) {
  AppendHexHeader(header, encoder_, out_);
  return Flush();
}

ProtocolStatus ZmodemLink::Cancel(ProtocolStatus why) {
  // Pending frames are dropped so the abort string goes out alone.
  out_.clear();
  const std::vector<std::uint8_t> abort = AbortSequence();
  if (line_.Write(abort) != LineStatus::kOk || line_.Drain() != LineStatus::kOk) return why;
  // Take in what the other end still sends until it falls quiet: a sender
  // that is stuck writing to us only sees the CANs once its write is done.
  constexpr std::int64_t kQuietMs = 200;
  constexpr std::int64_t kLongestMs = 3'000;
  std::vector<std::uint8_t> discard(64 * 1024);
  const std::int64_t start = clock_.MonotonicMs();
  // The read ends at the first 200 ms with nothing arriving, at any failure of the line, or after
  // 3 s of steady input.
  while (clock_.MonotonicMs() - start < kLongestMs) {
    if (line_.Read(discard, kQuietMs).status != LineStatus::kOk) break;
  }
  return why;
}

void ZmodemLink::Drain() { (void)line_.Drain(); }

void ZmodemLink::StartFile(std::string_view name, std::int64_t size, std::int64_t start_offset) {
  status_.file_name = std::string(name);
  status_.file_size = size;
  status_.bytes_done = start_offset;
  status_.start_offset = start_offset;
  status_.block_errors = 0;
  file_start_ms_ = clock_.MonotonicMs();
  Show();
}

void ZmodemLink::Show() {
  status_.elapsed_ms = clock_.MonotonicMs() - file_start_ms_;
  // `!shown_` is true only on the first call.
  observer_.Show(status_, !shown_);
  shown_ = true;
}

void ZmodemLink::CountError() {
  ++status_.block_errors;
  ++status_.total_errors;
  Show();
}

EngineResult ZmodemLink::Finish(ProtocolStatus status, std::vector<std::string> files_done) {
  status_.status = status;
  Show();
  return EngineResult{status, std::move(files_done)};
}

}  // namespace ostrel::zmodem

/*
 * Gives the block engines a buffered reader over the Line that polls the observer's abort between
 * 100 ms read slices. It also provides writers that turn line statuses into protocol statuses, and
 * the TransferStatus shown to the observer. Reads fill a 4096-byte buffer in which pos_ and end_
 * mark the unread bytes. ReadByte, ReadExact, SecondCancel and Purge share that buffer, so a byte
 * pushed back or purged affects the next read. Show stamps the elapsed time from file_start_ms_
 * before each report.
 */
#include "platform/protocol/xmodem_link.hpp"

#include <algorithm>
#include <vector>

namespace ostrel::xmodem {
namespace {

// Waits are cut into slices this long so that the abort key is polled
// while nothing arrives.
constexpr std::int64_t kPollSliceMs = 100;

}  // namespace

ProtocolStatus FromLine(LineStatus status) {
  switch (status) {
    case LineStatus::kOk: return ProtocolStatus::kOk;
    case LineStatus::kTimeout: return ProtocolStatus::kTimeout;
    case LineStatus::kCarrierLost: return ProtocolStatus::kCarrierLost;
    // A stalled output counts as a timeout, so the engines handle it like silence.
    case LineStatus::kOutputStalled: return ProtocolStatus::kTimeout;
  }
  return ProtocolStatus::kProtocolError;
}

BlockLink::BlockLink(Line& line, Clock& clock, TransferObserver& observer,
                     std::string protocol_name)
    : line_(line), clock_(clock), observer_(observer) {
  status_.protocol_name = std::move(protocol_name);
  file_start_ms_ = clock_.MonotonicMs();
}

ProtocolStatus BlockLink::Fill(std::int64_t timeout_ms) {
  // The slices are counted rather than timed, so that the wait is the same
  // whatever clock the line was given.
  std::int64_t left = std::max<std::int64_t>(0, timeout_ms);
  for (;;) {
    // Abort is checked before every slice, so even a long wait notices it within about 100 ms.
    if (observer_.AbortRequested()) return ProtocolStatus::kAbortedLocally;
    // For example, a 250 ms wait reads in slices of 100, 100 and 50; a wait of 0 still makes one
    // read with no wait.
    const std::int64_t slice = std::min(left, kPollSliceMs);
    const ReadResult got = line_.Read(buffer_, slice);
    if (got.status == LineStatus::kOk) {
      // A successful read replaces the buffer, so callers refill only once pos_ has reached end_.
      pos_ = 0;
      end_ = got.count;
      return ProtocolStatus::kOk;
    }
    if (got.status != LineStatus::kTimeout) return FromLine(got.status);
    left -= slice;
    if (left <= 0) return ProtocolStatus::kTimeout;
  }
}

ProtocolStatus BlockLink::ReadByte(std::uint8_t& byte, std::int64_t timeout_ms) {
  if (pos_ == end_) {
    const ProtocolStatus filled = Fill(timeout_ms);
    if (filled != ProtocolStatus::kOk) return filled;
  }
  byte = buffer_[pos_++];
  return ProtocolStatus::kOk;
}

ProtocolStatus BlockLink::ReadExact(std::span<std::uint8_t> out, std::int64_t char_timeout_ms) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (pos_ == end_) {
      const ProtocolStatus filled = Fill(char_timeout_ms);
      if (filled != ProtocolStatus::kOk) return filled;
    }
    // Takes all buffered bytes at once; the per-character wait starts again with each refill, so a
    // steady but slow sender never times out the whole block.
    const std::size_t take = std::min(out.size() - done, end_ - pos_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_), take,
                out.begin() + static_cast<std::ptrdiff_t>(done));
    pos_ += take;
    done += take;
  }
  return ProtocolStatus::kOk;
}

bool BlockLink::SecondCancel() {
  std::uint8_t next = 0;
  if (ReadByte(next, kCancelPairMs) != ProtocolStatus::kOk) return false;
  if (next == kCan) return true;
  // Stepping back is valid because ReadByte has just moved pos_ past this byte in the same buffer.
  --pos_;  // not part of a cancel: leave it for whoever reads next
  return false;
}

ProtocolStatus BlockLink::Write(std::span<const std::uint8_t> bytes) {
  return FromLine(line_.Write(bytes));
}

ProtocolStatus BlockLink::WriteByte(std::uint8_t byte) {
  return Write(std::span<const std::uint8_t>(&byte, 1));
}

ProtocolStatus BlockLink::Purge(std::int64_t quiet_ms) {
  // Drops whatever is buffered, then keeps reading and dropping until a full quiet_ms passes with
  // nothing; only that timeout counts as success.
  pos_ = end_ = 0;
  for (;;) {
    const ProtocolStatus got = Fill(quiet_ms);
    if (got == ProtocolStatus::kTimeout) return ProtocolStatus::kOk;
    if (got != ProtocolStatus::kOk) return got;
    pos_ = end_ = 0;
  }
}

void BlockLink::Cancel() {
  // Eight CANs and then eight backspaces, 16 bytes in all.
  std::vector<std::uint8_t> bytes(8, kCan);
  bytes.insert(bytes.end(), 8, kBackspace);
  if (line_.Write(bytes) == LineStatus::kOk) (void)line_.Drain();
}

ProtocolStatus BlockLink::Drain() { return FromLine(line_.Drain()); }

void BlockLink::StartFile(const std::string& name, std::int64_t size) {
  status_.file_name = name;
  status_.file_size = size;
  status_.bytes_done = 0;
  status_.start_offset = 0;
  status_.block_errors = 0;
  status_.elapsed_ms = 0;
  // total_errors is left alone, so the error count covers the whole transfer.
  file_start_ms_ = clock_.MonotonicMs();
}

void BlockLink::SetCheck(BlockCheck check) {
  status_.check_type = check == BlockCheck::kCrc16 ? CheckType::kCrc16 : CheckType::kChecksum;
}

void BlockLink::BlockDone(std::int64_t bytes_done, int block_size) {
  status_.bytes_done = bytes_done;
  status_.block_size = block_size;
  // Resetting block_errors means a per-block limit such as kRetryLimit counts only the current
  // block's errors.
  status_.block_errors = 0;
  Show();
}

void BlockLink::CountError() {
  ++status_.block_errors;
  ++status_.total_errors;
  Show();
}

void BlockLink::Show() {
  status_.elapsed_ms = clock_.MonotonicMs() - file_start_ms_;
  // Only the first Show reports first as true.
  observer_.Show(status_, !shown_);
  shown_ = true;
}

EngineResult BlockLink::Finish(ProtocolStatus status, std::vector<std::string> files_done) {
  // The final status is shown once more before the result is returned.
  status_.status = status;
  Show();
  return EngineResult{status, std::move(files_done)};
}

}  // namespace ostrel::xmodem

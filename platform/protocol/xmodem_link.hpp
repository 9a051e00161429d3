// What the block-protocol engines share: the line read a byte at a time
// with a deadline while the sysop's abort key is polled, the status that the
// observer is shown, and the ways a transfer ends.
//
// Every call answers with a ProtocolStatus: kOk when the step went as asked,
// otherwise the reason the transfer has to stop (kTimeout for a read that
// found nothing in time, which the engines may retry).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/clock.hpp"
#include "platform/line.hpp"
#include "platform/protocol/protocol_engine.hpp"
#include "platform/protocol/xmodem_block.hpp"

namespace ostrel::xmodem {

// Errors on one block (or one step of a handshake) before the transfer is
// given up.
inline constexpr int kRetryLimit = 10;

// How long a line stays quiet before a purge ends, and how long to wait for
// the second byte of a CAN pair.
inline constexpr std::int64_t kPurgeQuietMs = 1'000;
inline constexpr std::int64_t kCancelPairMs = 1'000;

class BlockLink {
 public:
  BlockLink(Line& line, Clock& clock, TransferObserver& observer, std::string protocol_name);

  // One byte, waiting at most `timeout_ms` (0 = only what has arrived).
  [[nodiscard]] ProtocolStatus ReadByte(std::uint8_t& byte, std::int64_t timeout_ms);
  // Fills `out`, each byte waited for at most `char_timeout_ms`.
  [[nodiscard]] ProtocolStatus ReadExact(std::span<std::uint8_t> out, std::int64_t char_timeout_ms);
  // After one CAN: true when a second follows at once (the peer cancels).
  [[nodiscard]] bool SecondCancel();

  [[nodiscard]] ProtocolStatus Write(std::span<const std::uint8_t> bytes);
  [[nodiscard]] ProtocolStatus WriteByte(std::uint8_t byte);

  // Reads and drops bytes until the line has been quiet for `quiet_ms`, so
  // that the answer that follows is not lost in the rest of a bad block.
  [[nodiscard]] ProtocolStatus Purge(std::int64_t quiet_ms);

  // Asks the observer whether to stop; the engines call it between blocks
  // while nothing has to be waited for.
  [[nodiscard]] bool AbortRequested() { return observer_.AbortRequested(); }

  // Stops the other end: CANs that any receiver or sender takes for a
  // cancel, then backspaces that erase them from a command line that may be
  // reading. What the line says is of no interest any more.
  void Cancel();

  // Waits until what was written has left (never flushes it away).
  [[nodiscard]] ProtocolStatus Drain();

  // ---- Status for the observer --------------------------------------------
  TransferStatus& status() { return status_; }
  // A new file: name, size, and the clock for its elapsed time.
  void StartFile(const std::string& name, std::int64_t size);
  void SetCheck(BlockCheck check);
  void SetProtocolName(std::string name) { status_.protocol_name = std::move(name); }
  // A block taken or sent whole: the errors on the block start again.
  void BlockDone(std::int64_t bytes_done, int block_size);
  void CountError();
  // Shows the status (the first call tells the observer it is the first).
  void Show();
  // The end: shows the final status and gives the result.
  [[nodiscard]] EngineResult Finish(ProtocolStatus status, std::vector<std::string> files_done);

 private:
  [[nodiscard]] ProtocolStatus Fill(std::int64_t timeout_ms);

  Line& line_;
  Clock& clock_;
  TransferObserver& observer_;
  TransferStatus status_;
  bool shown_ = false;
  std::int64_t file_start_ms_ = 0;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// Turns a line status into the transfer's.
[[nodiscard]] ProtocolStatus FromLine(LineStatus status);

}  // namespace ostrel::xmodem

// The caller's line: the one narrow interface every part of the door uses to
// talk to the caller (door I/O, the built-in protocols, dropping DTR).
//
// A line moves raw 8-bit bytes: nothing is translated, nothing is lost.
// Four kinds sit behind it, chosen for COM port n by the environment variable
// OSTREL_COMn:
//   (unset, empty) or "stdio"  the caller is on standard input/output
//   "fd:N"                     the caller is on inherited descriptor N
//   "telnet:N"                 inherited TCP socket N; the line speaks telnet
//   anything else              the path of a serial device ("/dev/ttyS0")
//
// What always holds: once the carrier is lost, it stays lost, and every later
// call fails at once with kCarrierLost, so that a session unwinds quickly
// instead of waiting on a line nobody is on. Once output has stalled, every
// later Write and Drain fails at once with kOutputStalled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.hpp"

namespace ostrel {

enum class LineStatus : std::uint8_t {
  kOk,
  kTimeout,         // Read: nothing arrived in time
  kCarrierLost,     // the caller is gone (sticky)
  kOutputStalled,   // Write/Drain: the peer accepted nothing for too long (sticky)
};

[[nodiscard]] std::string_view LineStatusName(LineStatus status);

struct ReadResult {
  LineStatus status = LineStatus::kOk;
  std::size_t count = 0;  // bytes placed in the buffer; > 0 exactly when kOk
};

// The descriptors a child program (an external protocol) gets as its
// standard input and output. They are in blocking mode, as a child expects.
struct LineDescriptors {
  int input = -1;
  int output = -1;
};

class Line {
 public:
  virtual ~Line() = default;

  // Writes every byte, waiting while the peer is slow. Returns kOk,
  // kCarrierLost or kOutputStalled (no byte accepted for the stall time).
  [[nodiscard]] virtual LineStatus Write(std::span<const std::uint8_t> bytes) = 0;
  [[nodiscard]] LineStatus Write(std::string_view text);

  // Reads what has arrived, up to `buffer.size()` bytes, waiting at most
  // `timeout_ms` for the first one (0 = only what is there now, negative =
  // no limit). Returns kOk with a count > 0, kTimeout or kCarrierLost.
  [[nodiscard]] virtual ReadResult Read(std::span<std::uint8_t> buffer,
                                        std::int64_t timeout_ms) = 0;

  // True while the caller is connected. Does not wait.
  [[nodiscard]] virtual bool Carrier() = 0;

  // Waits until what was written has left this machine (tcdrain): bytes are
  // never flushed away. Gives up with kOutputStalled when the peer takes
  // nothing for the stall time.
  [[nodiscard]] virtual LineStatus Drain() = 0;

  // Discards input that has arrived and not been read.
  virtual void PurgeInput() = 0;

  // Hangs up: drains output, then on a serial line lowers DTR for `low_ms`
  // (through the clock) and raises it again; on the other kinds ends the
  // connection from this side. Afterwards the carrier is lost.
  virtual void DropDtr(std::int64_t low_ms) = 0;

  // The descriptors to hand to a child program, or nothing when the line
  // cannot be handed over as it is (telnet needs the line's own codec).
  [[nodiscard]] virtual std::optional<LineDescriptors> Descriptors() const = 0;

  // What the line is, for logs: "stdio", "fd:5", "telnet:5", "/dev/ttyS0".
  [[nodiscard]] virtual std::string Describe() const = 0;
};

// ---- Choosing and opening a line -------------------------------------------

enum class LineKind : std::uint8_t { kStdio, kFd, kTelnet, kSerial };

struct LineSetting {
  LineKind kind = LineKind::kStdio;
  int fd = -1;          // kFd, kTelnet
  std::string device;   // kSerial
};

// Reads the value of OSTREL_COMn. Empty means stdio. "fd:" and "telnet:"
// need a decimal descriptor number; a value that starts with either prefix
// but has no valid number is rejected (nullopt) rather than taken for a
// device path.
[[nodiscard]] std::optional<LineSetting> ParseLineSetting(std::string_view value);

inline constexpr std::int64_t kDefaultStallMs = 60'000;

struct LineOptions {
  // The caller's speed in bits per second for a serial line; 0, or a speed
  // the serial driver has no setting for, leaves the port's speed alone
  // (the board set it; a locked port keeps its rate).
  std::uint32_t baud = 0;
  // How long a write may go without the peer accepting a single byte before
  // it is reported as kOutputStalled.
  std::int64_t stall_ms = kDefaultStallMs;
};

struct OpenedLine {
  std::unique_ptr<Line> line;  // null when the line could not be opened
  std::string error;           // why, for the log, when `line` is null
};

// Opens a line of the given setting. The clock measures the pauses of
// DropDtr and the deadlines of reads.
[[nodiscard]] OpenedLine OpenLine(const LineSetting& setting, Clock& clock,
                                  const LineOptions& options = {});

// Opens COM port `port` (1 = COM1) as OSTREL_COM<port> says.
[[nodiscard]] OpenedLine OpenPortLine(int port, Clock& clock, const LineOptions& options = {});

}  // namespace ostrel

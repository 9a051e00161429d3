// The built-in file transfer protocols: Xmodem (checksum and CRC-16,
// 128-byte blocks), Xmodem-1K, Xmodem-1K-G, Ymodem, Ymodem-G and Zmodem,
// each able to send and to receive over the caller's `Line`.
//
// An engine knows nothing of screens or of the door: it reports what it is
// doing through a `TransferObserver` (the door draws its status window from
// that) and asks the observer, while it waits, whether the sysop wants the
// transfer stopped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/line.hpp"

namespace ostrel {

enum class ProtocolKind : std::uint8_t {
  kXmodem,      // 128-byte blocks, CRC-16 when the receiver asks for it, else checksum
  kXmodem1K,    // 1024-byte blocks (128 for the tail), CRC-16
  kXmodem1KG,   // 1024-byte blocks, streaming: no ACK per block, no recovery
  kYmodem,      // batch, block 0 with name, size and date; 1024-byte blocks
  kYmodemG,     // Ymodem streaming
  kZmodem,
};

// The check types an engine reports, numbered as the status window knows
// them (1..4); 0 = not known yet.
enum class CheckType : std::uint8_t { kNone = 0, kChecksum = 1, kChecksum2 = 2, kCrc16 = 3, kCrc32 = 4 };

// The engine's status codes: 0 = success ("Ok"). The texts come from
// ProtocolStatusText.
enum class ProtocolStatus : std::uint16_t {
  kOk = 0,
  kInProgress = 1,       // "Transferring"
  kTimeout = 2,          // the other end went silent
  kTooManyErrors = 3,
  kCancelledByPeer = 4,  // CAN sequence from the other end
  kAbortedLocally = 5,   // the observer asked to stop
  kCarrierLost = 6,
  kFileError = 7,        // a file could not be opened, read or written
  kProtocolError = 8,    // the other end broke the protocol (a bad header, a refused file)
  kHandshakeFailed = 9,  // the other end never started
};

[[nodiscard]] std::string_view ProtocolStatusText(ProtocolStatus status);

// What the status window shows, as the engine knows it at the moment.
struct TransferStatus {
  std::string protocol_name;       // "Xmodem", "XmodemCRC", "Xmodem1K", "Xmodem1KG", "Ymodem", "YmodemG", "Zmodem"
  CheckType check_type = CheckType::kNone;
  std::string file_name;           // final name, no path
  std::int64_t file_size = 0;      // 0 when the sender did not say
  std::int64_t bytes_done = 0;     // bytes of this file transferred (counting a resumed start)
  std::int64_t start_offset = 0;   // where this file's transfer started (resume), else 0
  int block_size = 128;
  int block_errors = 0;            // errors on the current block
  int total_errors = 0;            // all errors of this transfer
  std::int64_t elapsed_ms = 0;     // since this file started
  ProtocolStatus status = ProtocolStatus::kInProgress;
};

class TransferObserver {
 public:
  virtual ~TransferObserver() = default;
  // Called once with `first` true when the transfer starts and then
  // whenever something changes (at least every block and every error).
  virtual void Show(const TransferStatus& status, bool first) = 0;
  // Polled while the engine waits for the line; true stops the transfer
  // (the engine cancels the other end and fails with kAbortedLocally).
  virtual bool AbortRequested() = 0;
};

struct EngineOptions {
  ProtocolKind protocol = ProtocolKind::kZmodem;
  // Sending: host paths of the files, in the order they go.
  std::vector<std::string> files;
  // Receiving: the host directory received files are written into. A name
  // from the sender keeps only its final component and never leaves it.
  std::string receive_dir;
  // Receiving by Xmodem (no name on the wire): the file name to store under.
  std::string xmodem_name;
  // Bits per second for the engine's time estimates (10 bits per character).
  std::int64_t estimate_rate = 0;
  // Waits: per character inside a block (Xmodem/Ymodem), handshake wait and
  // tries.
  std::int64_t char_wait_ms = 10'000;
  std::int64_t handshake_wait_ms = 6'000;
  int handshake_tries = 10;
};

struct EngineResult {
  ProtocolStatus status = ProtocolStatus::kOk;
  // Sending: the files that arrived whole. Receiving: host paths of the
  // files received whole, in order.
  std::vector<std::string> files_done;
  [[nodiscard]] bool ok() const { return status == ProtocolStatus::kOk; }
};

// The engine's time estimate for `bytes` at `estimate_rate` bits per second.
[[nodiscard]] std::int64_t EstimateSeconds(std::int64_t bytes, std::int64_t estimate_rate);

// Runs one transfer to its end. The clock is only used for waits and the
// elapsed time; the line's Read timeouts do the waiting.
[[nodiscard]] EngineResult SendFiles(Line& line, Clock& clock, const EngineOptions& options,
                                     TransferObserver& observer);
[[nodiscard]] EngineResult ReceiveFiles(Line& line, Clock& clock, const EngineOptions& options,
                                        TransferObserver& observer);

}  // namespace ostrel

/*
 * Maps status codes to the texts the status window shows and estimates transfer time from a byte
 * count. It also routes each send or receive to the Zmodem engine or, for every other
 * ProtocolKind, to the block-protocol engine.
 */
#include "platform/protocol/protocol_engine.hpp"

#include "platform/protocol/xmodem.hpp"
#include "platform/protocol/zmodem.hpp"

namespace ostrel {

std::string_view ProtocolStatusText(ProtocolStatus status) {
  switch (status) {
    case ProtocolStatus::kOk: return "Ok";
    case ProtocolStatus::kInProgress: return "Transferring";
    case ProtocolStatus::kTimeout: return "Timed out waiting for the other end";
    case ProtocolStatus::kTooManyErrors: return "Too many errors";
    case ProtocolStatus::kCancelledByPeer: return "Cancelled by the other end";
    case ProtocolStatus::kAbortedLocally: return "Aborted by the sysop";
    case ProtocolStatus::kCarrierLost: return "Carrier lost";
    case ProtocolStatus::kFileError: return "File error";
    case ProtocolStatus::kProtocolError: return "Protocol error";
    case ProtocolStatus::kHandshakeFailed: return "Handshake failed";
  }
  // Reached only for a value outside the named enumerators, such as one cast from a raw number.
  return "Unknown status";
}

std::int64_t EstimateSeconds(std::int64_t bytes, std::int64_t estimate_rate) {
  // A rate or size of zero or less gives 0 seconds, so the division below never divides by zero.
  if (estimate_rate <= 0 || bytes <= 0) return 0;
  // Ten bits on the line for every byte of the file.
  return bytes * 10 / estimate_rate;
}

EngineResult SendFiles(Line& line, Clock& clock, const EngineOptions& options,
                       TransferObserver& observer) {
  // Every kind but kZmodem goes to the block engine, which reads options.protocol itself to tell
  // the Xmodem and Ymodem variants apart.
  if (options.protocol == ProtocolKind::kZmodem) return ZmodemSend(line, clock, options, observer);
  return XmodemSend(line, clock, options, observer);
}

EngineResult ReceiveFiles(Line& line, Clock& clock, const EngineOptions& options,
                          TransferObserver& observer) {
  if (options.protocol == ProtocolKind::kZmodem) {
    return ZmodemReceive(line, clock, options, observer);
  }
  return XmodemReceive(line, clock, options, observer);
}

}  // namespace ostrel

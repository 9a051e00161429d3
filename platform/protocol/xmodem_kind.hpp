// What each kind of the block protocols does differently.
#pragma once

#include <string>

#include "platform/protocol/protocol_engine.hpp"
#include "platform/protocol/xmodem_block.hpp"

namespace ostrel::xmodem {

struct KindTraits {
  bool batch = false;        // Ymodem: block 0 before each file, names on the wire
  bool streaming = false;    // the G kinds: ask for 'G', no ACK per block
  bool long_blocks = false;  // 1024-byte blocks (with CRC-16)
};

[[nodiscard]] inline KindTraits TraitsOf(ProtocolKind kind) {
  switch (kind) {
    case ProtocolKind::kXmodem: return {false, false, false};
    case ProtocolKind::kXmodem1K: return {false, false, true};
    case ProtocolKind::kXmodem1KG: return {false, true, true};
    case ProtocolKind::kYmodem: return {true, false, true};
    case ProtocolKind::kYmodemG: return {true, true, true};
    case ProtocolKind::kZmodem: break;
  }
  return {};
}

// The name the status window shows; plain Xmodem tells its check type.
[[nodiscard]] inline std::string ProtocolNameOf(ProtocolKind kind, BlockCheck check) {
  switch (kind) {
    case ProtocolKind::kXmodem: return check == BlockCheck::kCrc16 ? "XmodemCRC" : "Xmodem";
    case ProtocolKind::kXmodem1K: return "Xmodem1K";
    case ProtocolKind::kXmodem1KG: return "Xmodem1KG";
    case ProtocolKind::kYmodem: return "Ymodem";
    case ProtocolKind::kYmodemG: return "YmodemG";
    case ProtocolKind::kZmodem: break;
  }
  return "Zmodem";
}

// Whether a transfer that ended with `status` should cancel the other end:
// not when the other end cancelled or is gone.
[[nodiscard]] inline bool ShouldCancelPeer(ProtocolStatus status) {
  return status != ProtocolStatus::kOk && status != ProtocolStatus::kCancelledByPeer &&
         status != ProtocolStatus::kCarrierLost;
}

}  // namespace ostrel::xmodem

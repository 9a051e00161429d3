/*
 * Both Zmodem entry points return kProtocolError with an empty file list and never touch the line,
 * clock or observer.
 */
#include "platform/protocol/zmodem.hpp"

namespace ostrel {

EngineResult ZmodemSend(Line&, Clock&, const EngineOptions&, TransferObserver&) {
  return EngineResult{ProtocolStatus::kProtocolError, {}};
}

EngineResult ZmodemReceive(Line&, Clock&, const EngineOptions&, TransferObserver&) {
  return EngineResult{ProtocolStatus::kProtocolError, {}};
}

}  // namespace ostrel

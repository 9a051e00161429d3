/*
 * Defines XmodemSend and XmodemReceive with the engine signature; each ignores its arguments and
 * returns kProtocolError with no files.
 */
#include "platform/protocol/xmodem.hpp"

namespace ostrel {

EngineResult XmodemSend(Line&, Clock&, const EngineOptions&, TransferObserver&) {
  return EngineResult{ProtocolStatus::kProtocolError, {}};
}

EngineResult XmodemReceive(Line&, Clock&, const EngineOptions&, TransferObserver&) {
  return EngineResult{ProtocolStatus::kProtocolError, {}};
}

}  // namespace ostrel

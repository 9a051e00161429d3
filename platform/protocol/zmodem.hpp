// Zmodem: hex and binary headers with CRC-16 or CRC-32, ZDLE escaping,
// data subpackets, ZRPOS recovery, resume and CAN cancel.
#pragma once

#include "platform/protocol/protocol_engine.hpp"

namespace ostrel {

[[nodiscard]] EngineResult ZmodemSend(Line& line, Clock& clock, const EngineOptions& options,
                                      TransferObserver& observer);
[[nodiscard]] EngineResult ZmodemReceive(Line& line, Clock& clock, const EngineOptions& options,
                                         TransferObserver& observer);

}  // namespace ostrel

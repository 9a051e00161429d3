// Xmodem, Xmodem-1K, Xmodem-1K-G, Ymodem and Ymodem-G: one engine for the
// block protocols (SOH/STX blocks, block numbers, checksum or CRC-16).
#pragma once

#include "platform/protocol/protocol_engine.hpp"

namespace ostrel {

[[nodiscard]] EngineResult XmodemSend(Line& line, Clock& clock, const EngineOptions& options,
                                      TransferObserver& observer);
[[nodiscard]] EngineResult XmodemReceive(Line& line, Clock& clock, const EngineOptions& options,
                                         TransferObserver& observer);

}  // namespace ostrel

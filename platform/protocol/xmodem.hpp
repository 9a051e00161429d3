// Xmodem, Xmodem-1K, Xmodem-1K-G, Ymodem and Ymodem-G: one engine for the
// block protocols (SOH/STX blocks, block numbers, checksum or CRC-16).
//
// Sending: Ymodem sends options.files in order, each behind its block 0
// (name without directories, exact length, date), then the empty block 0.
// Xmodem carries one file and no name: only the first of options.files goes
// (files_done tells which went). The receiver's start byte chooses the
// check; the G kinds stream only when the receiver asks with 'G'.
//
// Receiving: files land in options.receive_dir - by Ymodem under the final
// part of the sender's name (a name that leaves nothing usable, such as
// "..", is refused and the transfer cancelled), by Xmodem under
// options.xmodem_name. Ymodem stores exactly the announced length; Xmodem
// cannot tell where a file ends and keeps its last block's padding (SUB
// bytes up to a multiple of 128), so a file of no bytes arrives empty but
// one of 1 byte arrives as 128. A partial file after a failure stays.
//
// Waits: options.handshake_wait_ms per start try (handshake_tries of them),
// options.char_wait_ms for a block and inside one; ten errors on one block
// end the transfer. The G kinds give up at the first error.
#pragma once

#include "platform/protocol/protocol_engine.hpp"

namespace ostrel {

[[nodiscard]] EngineResult XmodemSend(Line& line, Clock& clock, const EngineOptions& options,
                                      TransferObserver& observer);
[[nodiscard]] EngineResult XmodemReceive(Line& line, Clock& clock, const EngineOptions& options,
                                         TransferObserver& observer);

}  // namespace ostrel

// Completing and compressing the caller's mail packet once the message scan
// has filled the work directory: the new-files list, new bulletins,
// CONTROL.DAT, DL_LIST with the send list, the screens and DOOR.ID, then
// the caller's archiver makes <QwkBbsId>.QWK of it all.
#pragma once

#include <string>

#include "door/session/session.hpp"

namespace ostrel {

// Adds everything but the messages to the work directory. A screen or
// DOOR.ID that cannot be copied is reported by the copy and left out.
void AssemblePacket(Session& session);

// Runs the caller's packing method over the work directory and sets
// `session.packet.transfer_result`: the archiver's exit code, or 1 when it
// did not run or made no packet. A packing program that the program search
// cannot find is reported to the caller (and on the console) and not run.
void CompressPacket(Session& session);

// WorkDir + "\" + QwkBbsId + ".QWK" (DOS path).
[[nodiscard]] std::string PacketPath(const Session& session);

}  // namespace ostrel

// The reply upload (menu command U) and the processing of a reply packet:
// found in the work directory or the local mail directory, unpacked with
// the caller's archiver, its replies walked one by one and the counts
// reported.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// Menu command U.
void UploadReply(Session& session);

// Unpacks and walks <QwkBbsId>.REP; also called by the download when the
// transfer brought a reply packet back. Returns to the caller or ends the
// call (log off after the transfer).
void ProcessReplyPacket(Session& session);

}  // namespace ostrel

// The reply upload (menu command U) and the processing of a reply packet:
// found in the work directory or the local mail directory, unpacked with
// the caller's archiver, its replies walked one by one and the counts
// reported.
#pragma once

#include <string>

#include "door/reply/reply_walk.hpp"
#include "door/session/session.hpp"

namespace ostrel {

// Menu command U.
void UploadReply(Session& session);

// Unpacks and walks <QwkBbsId>.REP; also called by the download when the
// transfer brought a reply packet back. Returns to the caller or ends the
// call (log off after the transfer).
void ProcessReplyPacket(Session& session);

// The import proper: walks the replies file at the host path `replies_host`
// and takes each reply, with the message base's files held open, the
// system log open and the caller's lines sent in batches. The packet state
// is emptied before the walk and after it, however it ends.
ReplyWalkResult ImportReplies(Session& session, const std::string& replies_host);

}  // namespace ostrel

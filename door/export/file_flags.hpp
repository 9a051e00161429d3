// Flagging files for download under the board's LIMITS.CTL rules, the More
// prompt of the file listings, and DL_LIST with the send list.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// Writes DL_LIST in the RA directory and fills `session.packet.send_list`,
// `files_sent` and `kb_sent` from the flagged files that exist.
void WriteDownloadList(Session& session);

}  // namespace ostrel

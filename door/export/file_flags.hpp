// Flagging files for download under the board's LIMITS.CTL rules, the More
// prompt of the file listings, and DL_LIST with the send list.
//
// The flagged files live in `session.packet.flagged` (at most
// kMaxFlaggedFiles, in flagging order, always packed at the front) with the
// kilobytes the daily-limit check accepted in `flagged_kb`. A flagged name
// is a plain file name of its area's directory: a name with a path
// separator, a drive or ".." is refused as not found.
#pragma once

#include <string>

#include "door/session/session.hpp"

namespace ostrel {

// The More prompt of the listings for area `area`: "More (Y/n), (F)lag
// (U)nflag? ". F flags a file of the area, U unflags files; both show the
// prompt again. Returns the key that ended it: Enter ('\r'), 'Y' (go on)
// or 'N' (the listing stops).
char MorePrompt(Session& session, int area);

// Asks for a name and flags it in area `area` when LIMITS.CTL allows.
void FlagFile(Session& session, int area);

// Asks for the text to unflag: "*" for all, else every flagged name that
// contains it (case ignored).
void UnflagFiles(Session& session);

// The DOS path of DL_LIST: in the directory named by the RA environment
// variable, or in the board's system directory when RA is not set.
[[nodiscard]] std::string DownloadListPath(const Session& session);

// Writes DL_LIST in the RA directory and fills `session.packet.send_list`,
// `files_sent` and `kb_sent` from the flagged files that exist.
void WriteDownloadList(Session& session);

}  // namespace ostrel

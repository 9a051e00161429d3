// The two lines a packet download appends to the board's system log, in
// the board's two log styles:
//
//   long  (CONFIG.RA log style 0):
//     > 07-Mar 21:07:45 OSTREL 12 messages downloaded
//     > 07-Mar 21:07:45 OSTREL 2 files downloaded
//   short (log style nonzero):
//     > 21:07:45  12 messages downloaded thru Ostrel
//     > 21:07:45  2 files downloaded thru Ostrel
#pragma once

#include <string>

#include "door/session/session.hpp"
#include "platform/clock.hpp"

namespace ostrel {

[[nodiscard]] std::string MessagesDownloadedLine(const DateTime& now, bool short_style, int count);
[[nodiscard]] std::string FilesDownloadedLine(const DateTime& now, bool short_style, int count);

// Appends one line (CR LF added) to the board's system log. The log is
// never created by the door: a missing log file is a run-time error.
void AppendSystemLogLine(Session& session, const std::string& line);

}  // namespace ostrel

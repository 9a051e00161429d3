// The three ways a packet download ends once the packet is made:
//   abandoned  the caller aborted, the packing failed or the transfer did:
//              "\aTransfer aborted!", pointers put back, marks cleared;
//   delivered  the transfer worked: log lines, the caller's download
//              counters and the pointers committed, a returned reply
//              packet processed;
//   local      the sysop's own packet is moved to the local mail directory
//              and the sysop decides about the pointers.
// Each then returns to the menu or, when the caller chose to log off after
// the transfer, runs the log-off countdown and ends the call.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// `exported` is the number of messages in the packet (for the log).
void EndAbandonedDownload(Session& session);
void EndDeliveredDownload(Session& session, int exported);
void EndLocalDownload(Session& session, int exported);

}  // namespace ostrel

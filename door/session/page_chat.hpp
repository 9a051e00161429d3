// The caller's page to the sysop, the sysop's chat and the system
// statistics screen.
//
//   PageSysop        menu command P (only when EnablePage is set): inside
//                    today's paging hours of CONFIG.RA the page rings eight
//                    times; outside them the caller is told the hours. Either
//                    way the chat-request marker is set.
//   SysopChat        the sysop's Alt-C: a chat from inside any wait for a
//                    key; the caller's screen is saved and sent again after.
//   ShowSystemStats  menu command S (only when EnableSysInfo is set): message
//                    numbers from MSGINFO.BBS, calls from SYSINFO.BBS, the
//                    last caller from LASTCALL.BBS.
//   ClearScreenMarked  the screen clear of the menu and the door's screens:
//                    it shows a pending chat request on status line 2.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

void PageSysop(Session& session);
void SysopChat(Session& session);
void ShowSystemStats(Session& session);

// The door's screen clear: a blank and a line end in light grey, the
// screen cleared, a pending chat request shown as "CHAT" at the end of
// status line 2 (the marker is then cleared) and the status lines drawn
// again. The menu and the door's screens clear through this.
void ClearScreenMarked(Session& session);

}  // namespace ostrel

// The packet download: menu commands D and E. The message scan fills the
// work directory, the caller chooses to continue, to log off afterwards or
// to abort, the packet is completed (new files, bulletins, CONTROL.DAT,
// DL_LIST, screens, DOOR.ID), compressed with the caller's archiver and
// sent (or, in a local call, moved to the local mail directory), and the
// caller's last-read pointers are committed or put back.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// Menu command D (and E, with `session.flags.download_then_logoff` set).
// Returns to the menu or ends the call.
void DownloadPacket(Session& session);

}  // namespace ostrel

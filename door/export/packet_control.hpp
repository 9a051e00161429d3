// CONTROL.DAT of the caller's packet: what the door knows about the board,
// the call and the caller, with the conference list as this caller may
// see it.
#pragma once

#include <string>

#include "door/session/session.hpp"
#include "formats/control_dat.hpp"

namespace ostrel {

// The name board `board` (which has a name) is listed under: for a caller
// who may read it, its short name from the door's configuration, or the
// first 10 characters of its board name when that is empty; otherwise
// "*-Empty-*".
[[nodiscard]] std::string ConferenceListName(const Session& session, int board);

[[nodiscard]] ControlDatInput PacketControlInput(const Session& session);

// Writes WorkDir\CONTROL.DAT; a failure is a run-time error.
void WritePacketControlDat(Session& session);

}  // namespace ostrel

// The caller's options, changed from the command menu: ANSI (A), bulletins
// in packets (1), the new-file scan in packets (2), the compression method
// (3) and the transfer protocol (T); the help screen (H) and the ANSI offer
// made before conference selection.
//
// Every option but ANSI lives in the caller's OSUSER.DAT record and is
// written back as soon as it changes: open the file, go to the caller's
// record, write it, close. A failure there is a run-time error.
#pragma once

#include <string>
#include <string_view>

#include "door/session/session.hpp"

namespace ostrel {

// Writes `session.user` back at `session.user_index` in OSUSER.DAT.
void SaveCallerRecord(Session& session);

// Menu command A. Switching ANSI off first sends the light grey colour so
// that the caller's terminal is reset while it still takes colour codes.
void ToggleAnsi(Session& session);

// Menu commands 1 and 2: flip the option, say which way it went, save the
// record and wait for Enter.
void ToggleBulletins(Session& session);
void ToggleNewFileScan(Session& session);

// Menu command 3: the listed compression methods and a choice among them.
// Method 1 is always listed; 2 and 3 when they have a name. Keys up to the
// highest listed method are taken, also one whose own name is empty.
void ChoosePacker(Session& session);

// The caller-facing name of a protocol code ("IX", "IZ", "E1"...): the
// built-in protocols by their own names, external ones by the name the sysop
// gave them. Empty for an unknown code.
[[nodiscard]] std::string ProtocolName(const DoorConfig& config, std::string_view code);

// Menu command T: the current protocol and the offered ones by slot; Enter
// keeps the protocol, a digit 0..9 is stored (an empty slot too).
void ChooseProtocol(Session& session);

// Menu command H: OSTREL.HLP from the text directory in white, with a
// "More? (Y,n) " after each screenful.
void ShowHelp(Session& session);

// The ANSI offer made before conference selection to a caller without ANSI:
// "Upper Left" is placed by two cursor moves sent with ANSI forced on, and
// every answer but N switches ANSI on.
void OfferAnsi(Session& session);

}  // namespace ostrel

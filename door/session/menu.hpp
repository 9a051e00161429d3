// The command menu: one pass shows the menu screen with the minutes left,
// reads one command key and carries the command out.
//
// The keys the menu takes are Enter, "1", "2", "3", "A", "C".."H", "L",
// "M", "N", "P".."U"; other keys are ignored without an echo. G logs the
// caller off and Q leaves the menu loop; the other commands come with
// their own parts of the door and until then show the menu again.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// True for a key the menu takes (upper case; 13 = Enter).
[[nodiscard]] bool IsMenuKey(char key);

// One pass of the menu; sets `menu_command`.
void RunMenuPass(Session& session);

// Menu command G: the goodbye box and screen, then the orderly log-off.
[[noreturn]] void LogOff(Session& session);

// The sysop's Alt-H: in a remote call "Hanging up on the User..." on the
// local screen, the work directory removed and DTR dropped; the kit then
// finds the carrier gone. Nothing in a local call.
void HangUpOnCaller(Session& session);

}  // namespace ostrel

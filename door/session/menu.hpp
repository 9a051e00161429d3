// The command menu: one pass shows the menu screen with the minutes left,
// reads one command key and carries the command out.
//
// The keys the menu takes are Enter, "1", "2", "3", "A", "C".."H", "L",
// "M", "N", "P".."U"; other keys are ignored without an echo. The dispatch
// tests them in the order A 1 C D H U P L N S T F G E 2 3 M R Q; a command
// whose switch in the configuration is off does nothing. Q leaves the menu loop.
//
// Questions asked inside commands keep their answers to themselves: only the
// menu's own key is `menu_command`, so a "Q" typed at such a question never
// ends the call.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// True for a key the menu takes (upper case; 13 = Enter).
[[nodiscard]] bool IsMenuKey(char key);

// One pass of the menu; sets `menu_command`.
void RunMenuPass(Session& session);

// Carries out the command `key` (upper case) as the menu does after
// reading it.
void DispatchMenuCommand(Session& session, char key);

// Menu command C: the ANSI offer for a caller without ANSI, then conference
// selection; the menu's stop keys are off meanwhile.
void RunConferenceCommand(Session& session);

// Menu command E's reminder to a caller who has not yet chosen conferences:
// "<first name>, you must configure your conference selections" and
// "before attempting a packet download.", then a wait for Enter. Returns
// false (and shows nothing) when there is no such need.
bool RemindConferenceSetup(Session& session);

// Menu command G: the goodbye box and screen, then the orderly log-off.
[[noreturn]] void LogOff(Session& session);

// The sysop's Alt-H: in a remote call "Hanging up on the User..." on the
// local screen, the work directory removed and DTR dropped; the kit then
// finds the carrier gone. Nothing in a local call.
void HangUpOnCaller(Session& session);

}  // namespace ostrel

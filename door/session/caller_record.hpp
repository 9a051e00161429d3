// The caller's door record at start-up: found by name in OSUSER.DAT (or
// created for a caller new to the door), cleaned by the required
// conferences and the board access rule, and a greeting for a new caller.
//
// A found record changes in memory only here; a new one is appended, then
// rewritten at the same number with the caller's current last-read
// pointers saved in it.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// Sets `user`, `user_index`, `new_door_user` and `conf_setup_pending`, and
// greets a new caller. OSUSER.DAT that cannot be opened (it was there a
// moment ago) is shown to the caller as "\aError opening OSUSER.DAT!" and
// the call ends as an error.
void FindOrCreateCallerRecord(Session& session);

// The new caller's greeting: OSNEWUSR from the text directory, or the
// door's own two lines and a wait for Enter.
void GreetNewCaller(Session& session);

// Composes the two status lines from the call and the record and redraws
// them.
void ShowCallerStatusLines(Session& session);

// Writes "<Press Enter>" in light grey and reads keys until Enter.
void WaitForEnter(Session& session);

}  // namespace ostrel

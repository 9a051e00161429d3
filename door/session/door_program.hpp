// One run of the door from its parameters to its exit code: start-up, the
// menu loop and the end-of-session handler, which runs exactly once
// whatever ended the call.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// Runs the call and the end handler; returns the exit code (0, or the
// failure number of a run-time error). The kit is released (the caller's
// line drained and closed, the terminal given back) before it returns.
[[nodiscard]] int RunDoorProgram(Session& session);

}  // namespace ostrel

// The run of the door and its one end-of-session handler.
#include "door/session/door_program.hpp"

#include <new>

#include "door/session/session_end.hpp"
#include "door/session/startup.hpp"

namespace ostrel {

int RunDoorProgram(Session& session) {
  RunEnd end;
  try {
    RunDoor(session);
  } catch (const SessionEnd& e) {
    end.reason = e.Reason();
  } catch (const RunTimeError& e) {
    end.error = e;
  } catch (const std::bad_alloc&) {
    // Out of memory ends the call like any other run-time error, with its
    // report, instead of aborting the program without one.
    end.error = RunTimeError(kFatalHeapOverflow);
  }
  int exit_code = RunEndHandler(session, end);
  if (exit_code == 0 && !end.error) exit_code = session.end_exit_code;
  session.io.Release();
  session.console.KitReleased();
  return exit_code;
}

}  // namespace ostrel

// The end of a call: the one end-of-session handler and the steps of an
// orderly end.
//
// Every end of the door goes through EndSession, which throws the kit's
// SessionEnd; the program's main loop catches it (and RunTimeError) and
// runs RunEndHandler exactly once. The handler writes the end code's lines
// on the console; codes 1..3 then remove the work directory, codes 4..7
// also tell the caller an error happened. A pending run-time error is
// reported instead (console and OSTREL.ERR) and leaves the work directory
// alone. Whatever happens inside the handler ends the run there: it never
// runs a second time and never returns to the menu.
#pragma once

#include <cstdint>
#include <optional>

#include "door/session/session.hpp"
#include "platform/dos_error.hpp"

namespace ostrel {

// Ends the program with `reason`: the handler runs with it.
[[noreturn]] void EndSession(Session& session, TermReason reason);
// RemoveWorkDir with the announcement, then EndSession(0).
[[noreturn]] void EndWithCleanup(Session& session);
// "An ERROR has occurred. Please report it to the SysOp." to the caller,
// RemoveWorkDir with the announcement, then EndSession(0).
[[noreturn]] void EndWithError(Session& session);

// The work directory's files deleted; with the announcement the directory
// is also removed. Nothing happens when it does not exist.
void RemoveWorkDir(Session& session, bool announce);

// The log-off countdown of the packet commands: ten dots, "H" hangs up at
// once, any other stop key ("A") aborts. Returns true when the caller
// aborted the log-off.
[[nodiscard]] bool LogoffCountdown(Session& session);

// The "Thank you for using Ostrel!" box in code page 437 double lines.
void ShowGoodbyeBox(Session& session);

// Appends the log-off line to the board's system log; a missing log file is
// a run-time error.
void WriteLogoffLine(Session& session);

// Lowers DTR on COM `port` (1..4) for two seconds; on a line that is no
// serial port this hangs up.
void DropDtr(Session& session, int port);

// The orderly end of menu command G and of the Goodbye choice after a
// transfer: in a remote call the log line, the work directory and DTR; in
// a local call the work directory only; then EndSession(0).
[[noreturn]] void OrderlyLogoff(Session& session);

// What ended the run, as main caught it.
struct RunEnd {
  TermReason reason = TermReason::kNormal;
  std::optional<RunTimeError> error;  // a pending run-time error
};

// The end-of-session handler. Returns the program's exit code: 0, or the
// failure number of a run-time error.
[[nodiscard]] int RunEndHandler(Session& session, const RunEnd& end);

// The seven report lines on the console and appended to OSTREL.ERR in the
// current directory. Returns the failure number (the exit code).
int ReportRunTimeError(Session& session, const RunTimeError& error);

}  // namespace ostrel

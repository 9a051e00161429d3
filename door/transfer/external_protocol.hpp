// An external protocol program (entries E1..E4 of the configuration) run
// for one transfer, and the DSZ log through which DSZ-style programs tell
// how the transfer went.
//
// The program talks to the caller on its standard input and output: the
// caller's line itself, or the door's relay of it for a line the door must
// keep (telnet). Its standard error, its messages to the sysop, is drawn in
// the " Transfer Window " on the local screen.
//
// A download's command line is SendCmd + " @" + the list of flagged files.
// The board's DL_LIST holds DOS paths, which a Linux program cannot open;
// the door hands the program a copy in the work directory, WorkDir/DL_LIST,
// whose lines are the host paths of DL_LIST's files. In the same way a
// DSZLOG that names the log the DOS way ("C:\DSZ.LOG") reaches the program
// as the log's host path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/session/protocol_commands.hpp"
#include "door/session/session.hpp"
#include "door/transfer/transfer_front.hpp"

namespace ostrel {

// True when the program's full name, upper-cased, contains "DSZ" or "GSZ":
// such a program reports its result in the DSZ log.
[[nodiscard]] bool IsDszStyleProgram(std::string_view program_path);

// The verdict of a DSZ log: 0 when some line names ".QWK" or ".REP" (in
// capitals) and does not begin with "E" (an error line), else 1. An empty
// log is a failure.
[[nodiscard]] std::int32_t DszLogResult(std::string_view log_text);

// Runs the external protocol `entry` for a download or an upload and gives
// the `TransferResult`: 1 when the program is not found (the caller is
// told "You must select a Transfer Protocol first!") or cannot be started,
// else its exit code, or for a DSZ-style program with DSZLOG set the
// verdict of its log (which is then deleted). A log that cannot be read or
// deleted is a run-time error.
[[nodiscard]] std::int32_t RunExternalProtocol(Session& session, const ExtProtocolEntry& entry,
                                               TransferDirection direction);

// Tells the caller that no protocol is selected: a line holding a bell,
// the message in light red, a 3-second pause.
void TellNoProtocol(Session& session);

}  // namespace ostrel

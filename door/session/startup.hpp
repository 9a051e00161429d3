// Start-up of a call: the 33 steps that read every file the call needs, in
// a fixed order, into the session, and the hand-over to the command menu.
//
// A failure ends the program through the end-of-session handler with the
// message the step names: console messages go to the sysop only, caller
// messages through the kit. A file failure with no message of its own is a
// run-time error.
#pragma once

#include <string>
#include <string_view>

#include "door/session/session.hpp"

namespace ostrel {

// Runs start-up, then the menu until "Q", then the goodbye box and the end
// of the call. Never returns: every way out is an end of the session.
[[noreturn]] void RunDoor(Session& session);

// Steps 1..32 (everything before the hand-over to the menu).
void StartUp(Session& session);

// " " + RequiredConfs without leading and trailing blanks and control
// characters + " ".
[[nodiscard]] std::string BuildRequiredList(std::string_view required_confs);

// The caller's name as the door compares it: proper case, padded with
// blanks to 25 (a longer name kept whole, up to 35).
[[nodiscard]] std::string DoorCallerName(std::string_view drop_file_name);

// The system log: a name holding "\" as it stands, else the ExitInfoPath
// directory + the name's file-name part.
[[nodiscard]] std::string SystemLogPath(std::string_view log_name,
                                        std::string_view exit_info_path);

// A directory field as a path ending in "\": empty stays empty unless
// `always` asks for the separator anyway. The result is never cut: a long
// directory keeps its separator, so that a file name appended to it never
// runs into the directory's last name.
[[nodiscard]] std::string DirectoryField(std::string_view field, bool always);

// Centres text in a line of 80 blanks.
[[nodiscard]] std::string CentredLine(std::string_view text);

}  // namespace ostrel

// The configuration editor program: start-up, the main loop over the main
// screen and its sub-windows, and the Exit Options dialog.
//
// Exit codes: 1 without a configuration file argument, when the screens
// cannot be built (no terminal) or when the configuration file can be
// neither opened nor created; 0 otherwise, including the end after the
// MESSAGES.RA notice. A failed save is reported in the error window and the
// main screen comes back, so that the sysop never leaves believing a file
// was written that was not.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos_path.hpp"
#include "platform/ui_context.hpp"

namespace ostrel {

struct OstconfOptions {
  std::vector<std::string> args;  // the command-line arguments after the program name
  std::string editor_dir;         // host directory of the program (program search)
};

// The usage report without an argument: clears the screen, beeps and writes
// the two lines (in colour on a terminal). Returns the exit code 1.
int ReportMissingArgument(std::ostream& out, bool terminal);

// Runs the editor on an open UI once the argument is known to be there.
// Returns the exit code.
int RunOstconf(UiContext& ui, const DosPaths& paths, const OstconfOptions& options);

// The MESSAGES.RA notice, shown until a key is pressed.
void ShowMessagesRaNotice(UiContext& ui);

// The Exit Options dialog.
enum class ExitChoice { kSaveAndExit, kExitNoSave, kCancel };
[[nodiscard]] ExitChoice AskExitOptions(UiContext& ui);

}  // namespace ostrel

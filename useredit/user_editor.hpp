// The user editor's screens from start-up to the end: the MESSAGES.RA
// notice, the main screen over one `DoorUser` record at a time with its
// status lines, paging, deletion and the board selection flow.
//
// Everything is drawn on the context's text screen and every key comes from
// its key source, so the whole program runs headless in tests.
#pragma once

#include <string>

#include "formats/door_config.hpp"
#include "platform/dos_path.hpp"
#include "platform/ui_context.hpp"
#include "useredit/startup.hpp"

namespace ostrel {

// How the screens ended: the exit code, and a line for the sysop to be
// written to standard output once the screen is given up (empty for none).
struct EditorEnd {
  int exit_code = 0;
  std::string line;
};

// Runs the editor after the configuration has been read: finds MESSAGES.RA,
// builds the board pick list, opens OSUSER.DAT and processes the main
// screen until ESC or the done command. Throws RunTimeError for a file
// operation that fails where no message is named; the shown record is then
// not written back.
[[nodiscard]] EditorEnd RunUserEditor(UiContext& ui, const EditorArguments& args,
                                      const DoorConfig& config, const DosPaths& paths);

// The two status lines, drawn whenever a field is entered: row 24 from
// column 2 " ESC=Exit " and 68 blanks in white on red; row 25 from column 60
// " User nnnn of nnnn  " in yellow on red, the numbers from 1 and padded
// with "0" to four digits.
void DrawStatusLines(TextScreen& screen, std::int64_t shown, std::int64_t count);

}  // namespace ostrel

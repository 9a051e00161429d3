// The toggles window (the door's feature switches and the new-user pointer
// subtraction) and, behind its "Board Toggles" field, the board toggles
// flow: a pick list of the 200 boards from MESSAGES.RA and a small window of
// one board's filter flags and short name.
#pragma once

#include "confedit/editor_context.hpp"

namespace ostrel {

// Processes the toggles window once; when it ends with the nested command on
// "Board Toggles" the board toggles flow runs before the window is removed.
void RunTogglesWindow(EditorContext& editor);

// The board toggles flow: checks that CONFIG.RA can be read, opens
// MESSAGES.RA, and lets the sysop pick boards and edit them until ESC in the
// pick list.
void RunBoardToggles(EditorContext& editor);

// Edits board `board`'s LoBitFilter, HiBitFilter, StripTaglines and
// ConfShortName in the board toggles window until its processing ends.
void RunBoardWindow(EditorContext& editor, int board);

}  // namespace ostrel

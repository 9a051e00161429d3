// Conference selection (menu command C): the caller picks which
// conferences go into mail packets and how.
//
// The screen lists the conferences the caller may read, two to a line,
// page by page. The caller types a conference number to switch it (and,
// when it is switched on, to choose its mode, its last-read pointer and
// whether the caller's own messages come along), "S" to select all, "D" to
// deselect all, "N" and "P" to turn the page, or Enter alone to leave.
// With ANSI the screen stays and only what changed is rewritten in place
// (the door reads back the local screen to find its entries); without ANSI
// the page is written again after each change. Every answer but Enter
// alone ends with writing the caller's OSUSER.DAT record.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// Menu command C: runs selection from page 1 until the caller answers the
// prompt with Enter alone. The paging state (where each page starts) and
// the prompt's redraw flag are kept in the session for the whole call.
// Single-key answers inside selection never touch `menu_command`.
void RunConferenceSelection(Session& session);

}  // namespace ostrel

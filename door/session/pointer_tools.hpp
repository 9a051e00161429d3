// The caller's two last-read pointer tools of the menu.
//
//   M  sets the pointer of every board to one number the caller types, after
//      showing the base's low and high message numbers; EXITINFO.BBS takes
//      the number as the highest message read and the message read through.
//   R  puts back the pointers saved in the caller's OSUSER.DAT record at the
//      last packet download.
// Both ask "(y/N)" first and write the caller's LASTREAD.BBS record (400
// bytes at the caller's USERS.BBS record number). Their answers are their
// own: a "Q" typed at one of their questions is not a menu command.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/session/session.hpp"

namespace ostrel {

// The caller's new pointer as typed: digits, with blanks around them
// allowed. Anything else, and a number above 65535, counts as 0.
[[nodiscard]] std::uint16_t ParsePointerEntry(std::string_view text);

// Writes `session.exit_info` back over EXITINFO.BBS (record 0) in the drop
// file directory. A failure is a run-time error.
void SaveExitInfo(Session& session);

// Menu command M.
void SetAllPointers(Session& session);

// Menu command R.
void RestorePointers(Session& session);

}  // namespace ostrel

// Control messages: a reply addressed to "OSTREL" or "QMAIL" whose subject
// begins with "ADD" or "DROP" changes the caller's conference selection
// instead of being posted. ADD selects the reply's conference with a scan
// mode taken from the subject's second word ("Y" the caller's mail only,
// "A" or none all mail, anything else the caller's mail and mail to all);
// DROP deselects it. Required conferences always stay selected with all
// mail.
//
// The rules work on a DoorUser record in memory and plain values, without a
// terminal or files; TestControlMessage on the session also writes the
// caller's record to OSUSER.DAT.
#pragma once

#include <string_view>

#include "door/session/session.hpp"
#include "formats/board.hpp"
#include "formats/board_access.hpp"
#include "formats/door_config.hpp"
#include "formats/door_user.hpp"
#include "formats/qwk_header.hpp"

namespace ostrel {

enum class ControlCommand { kNone, kAdd, kDrop };

// The command of a reply: its To (blanks and control characters trimmed,
// any case) is exactly "OSTREL" or "QMAIL" and its subject (trimmed the same
// way, any case) begins with "ADD" or "DROP".
[[nodiscard]] ControlCommand ControlCommandOf(const QwkHeader& reply);

// What the commands look at besides the caller's record.
struct SelectionRules {
  const DoorConfig& config;  // the required conferences
  const BoardTable& boards;  // names, levels and flags
  CallerAccess caller;
};

// ADD for board `board` with the reply's subject as stored (25 characters,
// words split at blanks). Returns true: the record is to be written.
bool AddConference(DoorUser& user, int board, std::string_view subject,
                   const SelectionRules& rules);

// DROP for board `board`: Selected off, the scan mode flags kept. A required
// conference is left alone; returns whether the record is to be written.
bool DropConference(DoorUser& user, int board, const DoorConfig& config);

// Runs the command of a control message on the caller's record and writes
// the record back to OSUSER.DAT. Returns IsControlMessage: whether the reply
// was a control message. A reply for a conference outside 1..200 or a board
// without a name carries out nothing and is no control message.
bool TestControlMessage(Session& session, const QwkHeader& reply);

}  // namespace ostrel

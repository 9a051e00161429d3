// The menu's list-new-mail command (key L): before any packet is built, the
// caller sees how many new messages wait in each selected conference that
// they may read, and the total.
//
// The listing reads MSGIDX.BBS once into memory and counts every board from
// that copy, so a full-size base costs one read of the index, not one per
// board. It changes nothing: no file is written and the caller's last-read
// pointers stay as they are.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// Menu command L. Lists boards 1..200 that have a name, are selected in the
// caller's door record and that the caller may read, each with its count of
// new messages; then the total and a wait for Enter. An S (or s) typed while
// the listing runs ends it at once and returns to the menu, without the
// total and without the wait; any other key typed meanwhile is dropped.
void ListNewMail(Session& session);

}  // namespace ostrel

// The sysop's shell (Alt-J): the caller is told to wait, the local console
// is handed to the command interpreter named by COMSPEC (the sysop's login
// shell when COMSPEC is unset) and taken back when it ends; then the caller
// is told to carry on.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

void SysopShell(Session& session);

}  // namespace ostrel

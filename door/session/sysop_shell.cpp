// The sysop's shell (being written).
#include "door/session/sysop_shell.hpp"

namespace ostrel {

void SysopShell(Session& session) { (void)session; }

}  // namespace ostrel

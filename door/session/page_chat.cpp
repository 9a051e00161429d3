// Page, chat and the system statistics (being written).
#include "door/session/page_chat.hpp"

namespace ostrel {

void PageSysop(Session& session) { (void)session; }
void SysopChat(Session& session) { (void)session; }
void ShowSystemStats(Session& session) { (void)session; }
void ClearScreenMarked(Session& session) { session.io.ClearScreen(); }

}  // namespace ostrel

// The new-mail listing.
#include "door/export/new_mail.hpp"

namespace ostrel {

void ListNewMail(Session& session) { (void)session; }

}  // namespace ostrel

// Conference selection (menu command C).
#include "door/session/conf_select.hpp"

namespace ostrel {

void RunConferenceSelection(Session& /*session*/) {}

}  // namespace ostrel

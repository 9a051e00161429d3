// The session's small derived views.
#include "door/session/session.hpp"

namespace ostrel {

CallerAccess Session::Access() const {
  CallerAccess access;
  access.security_level = io.Caller().security_level;
  for (int set = 0; set < ExitInfo::kFlagSets; ++set) {
    access.flags[static_cast<std::size_t>(set)] = exit_info.Flags(set);
  }
  return access;
}

}  // namespace ostrel

// The session's small derived views.
#include "door/session/session.hpp"

namespace ostrel {

// The security level comes from the caller's drop-file data, and the flag sets 0 to kFlagSets-1
// from EXITINFO.BBS.
CallerAccess Session::Access() const {
  CallerAccess access;
  access.security_level = io.Caller().security_level;
  for (int set = 0; set < ExitInfo::kFlagSets; ++set) {
    access.flags[static_cast<std::size_t>(set)] = exit_info.Flags(set);
  }
  return access;
}

bool Session::TextScreenExists(std::string_view name) const {
  // .ASC is tried before .ANS; a name that TryResolve cannot resolve counts as absent.
  for (const char* ext : {".ASC", ".ANS"}) {
    std::string host;
    if (paths.TryResolve(text_path + std::string(name) + ext, host) == 0 && FileExists(host)) {
      return true;
    }
  }
  return false;
}

}  // namespace ostrel

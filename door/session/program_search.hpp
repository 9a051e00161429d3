// The search for external programs (archivers, protocol programs) before
// the door relies on them.
//
// A name is found, in this order: as given (a path, or a bare name in the
// working directory); in the directory of the running door program; in each
// directory of the host PATH (split at ":"). Names are matched without
// regard to case and a DOS extension may be left off on disk, so "ZIP.EXE"
// finds /usr/bin/zip. Only executable regular files count. An empty name is
// never found.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_path.hpp"

namespace ostrel {

// The host path of the program, or empty when it is not found. `own_dir` is
// the host directory of the running door program (empty: not searched).
[[nodiscard]] std::string FindExternalProgram(const DosPaths& paths, std::string_view name,
                                              const std::string& own_dir);

// The host directory of the running program ("" when it cannot be told).
[[nodiscard]] std::string OwnProgramDirectory();

}  // namespace ostrel

// CFGCONV: turns a configuration file of the 3.0 layout (one 4121-byte
// record) into the current 5486-byte record under the same name.
//
// Output lines and exit codes:
//   no argument        "\aYou must pass the name of the CFG file to convert!"   1
//   argument given     "Converting Ostrel 3.0 Config file to Ostrel 3.1 format..."
//   cannot be opened   "\aERROR: Could not open NAME!" (NAME upper case)         1
//   shorter than 4121  "\aERROR: NAME is not a 3.0 config file (too short)!"     1
//   success            "All Done!"                                               0
// A failure that has no message of its own throws RunTimeError.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "platform/dos_path.hpp"

namespace ostrel {

// `args` are the command-line arguments after the program name.
[[nodiscard]] int RunCfgConv(std::span<const std::string> args, std::ostream& out,
                             const DosPaths& paths);

}  // namespace ostrel

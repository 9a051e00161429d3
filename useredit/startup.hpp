// The user editor's start-up checks that come before any screen: the
// command-line arguments and the configuration record, and where OSUSER.DAT
// and OSU.TMP lie.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "formats/door_config.hpp"
#include "platform/dos_path.hpp"

namespace ostrel {

struct EditorArguments {
  std::string config;                    // argument 1, as given
  std::optional<std::string> messages;   // argument 2, MESSAGES.RA
};

// Checks the arguments (without the program name) and reads the first 5474
// bytes of the configuration file into `config` (the rest stays zero).
// Returns nullopt when the editor can go on; otherwise the line for the
// sysop has been written to `out` and the value is the exit code:
//   no argument           "\aYou must pass the name of your OSTREL.CFG file
//                          on the command line!"
//   file does not exist   "\a" + the upper-cased argument + " not found!"
//   cannot be opened, or
//   holds less than that  "\aError opening " + upper-cased argument + "!"
[[nodiscard]] std::optional<int> ReadEditorConfig(const std::vector<std::string>& args,
                                                  const DosPaths& paths, std::ostream& out,
                                                  EditorArguments& parsed, DoorConfig& config);

// OSUSER.DAT and OSU.TMP: `UserFilePath` + the name.
struct UserFilePaths {
  std::string dos_dir;      // `UserFilePath` as stored, for messages
  std::string user_file;    // host path of OSUSER.DAT; empty when unresolvable
  std::string temp_file;    // host path of OSU.TMP
};
[[nodiscard]] UserFilePaths UserFilesOf(const DoorConfig& config, const DosPaths& paths);

// "Can't open " + `UserFilePath` + "OSUSER.DAT!"
[[nodiscard]] std::string CantOpenUserFileText(const UserFilePaths& files);

}  // namespace ostrel

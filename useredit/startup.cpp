// Argument and configuration checks of the user editor.
#include "useredit/startup.hpp"

#include "platform/ascii_case.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

std::optional<int> ReadEditorConfig(const std::vector<std::string>& args, const DosPaths& paths,
                                    std::ostream& out, EditorArguments& parsed,
                                    DoorConfig& config) {
  if (args.empty() || args[0].empty()) {
    out << "\aYou must pass the name of your OSTREL.CFG file on the command line!\n"
        << std::flush;
    return 0;
  }
  parsed.config = args[0];
  if (args.size() > 1) parsed.messages = args[1];

  std::string host;
  if (paths.TryResolve(parsed.config, host) != 0 || !FileExists(host)) {
    out << "\a" << UpperCase(parsed.config) << " not found!\n" << std::flush;
    return 0;
  }
  // A file too short for the record the editor reads is reported like one
  // that cannot be opened: nothing of it can be used.
  if (ReadDoorConfigForUserEditor(host, config) != 0) {
    out << "\aError opening " << UpperCase(parsed.config) << "!\n" << std::flush;
    return 0;
  }
  return std::nullopt;
}

UserFilePaths UserFilesOf(const DoorConfig& config, const DosPaths& paths) {
  UserFilePaths files;
  files.dos_dir = config.UserFilePath();
  std::string user_host;
  std::string temp_host;
  if (paths.TryResolve(files.dos_dir + "OSUSER.DAT", user_host) == 0 &&
      paths.TryResolve(files.dos_dir + "OSU.TMP", temp_host) == 0) {
    files.user_file = user_host;
    files.temp_file = temp_host;
  }
  return files;
}

std::string CantOpenUserFileText(const UserFilePaths& files) {
  return "Can't open " + files.dos_dir + "OSUSER.DAT!";
}

}  // namespace ostrel

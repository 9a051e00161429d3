// CFGCONV's flow: read the 3.0 record, convert it, put the new file in place.
#include "convert/cfgconv.hpp"

#include "convert/config30.hpp"
#include "convert/config_convert.hpp"
#include "convert/replace_file.hpp"
#include "platform/ascii_case.hpp"
#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

namespace {

// The new record is built under this name beside the target, then renamed
// over it.
constexpr std::string_view kNewFileName = "OSTCFG.NEW";

// A name with a drive letter or a backslash is a DOS path and goes through
// the drive mapping; anything else is a host path used as given.
bool LooksLikeDosPath(const std::string& name) {
  bool drive = name.size() >= 2 && IsAsciiLetter(name[0]) &&
               name[1] == ':';
  return drive || name.find('\\') != std::string::npos;
}

// Writes the converted record beside `target` and renames it over it. The
// old file stays complete until the rename replaces it in one step.
void PutInPlace(const std::string& name, const DoorConfig& config) {
  const std::string target = FileBehindLinks(name);
  std::string new_path = PathBeside(target, kNewFileName);
  RecordFile out;
  out.Open(new_path, DoorConfig::kSize, OpenMode::kCreate);
  NewFileGuard guard(new_path);
  out.Write(config.span());
  if (std::uint16_t err = TrySyncFile(out); err != 0) throw RunTimeError(err);
  out.Close();
  if (std::uint16_t err = TryRenameOver(new_path, target); err != 0) throw RunTimeError(err);
  guard.Keep();
}

}  // namespace

int RunCfgConv(std::span<const std::string> args, std::ostream& out, const DosPaths& paths) {
  if (args.empty()) {
    out << "\aYou must pass the name of the CFG file to convert!\n" << std::flush;
    return 1;
  }
  const std::string& name = args[0];
  out << "Converting Ostrel 3.0 Config file to Ostrel 3.1 format...\n" << std::flush;

  std::string host = name;
  RecordFile in;
  bool opened = (!LooksLikeDosPath(name) || paths.TryResolve(name, host) == 0) &&
                in.TryOpen(host, kConfig30Size, OpenMode::kRead) == 0;
  if (!opened) {
    out << "\aERROR: Could not open " << UpperCase(name) << "!\n" << std::flush;
    return 1;
  }

  Config30 old;
  std::uint16_t err = in.TryRead(old.span());
  in.Close();
  if (err == kIoReadPastEof) {
    // Checked before anything is created: the input stays as it was and no
    // half-built file is left behind.
    out << "\aERROR: " << UpperCase(name) << " is not a 3.0 config file (too short)!\n"
        << std::flush;
    return 1;
  }
  if (err != 0) throw RunTimeError(err);

  PutInPlace(host, ConvertConfig(old));
  out << "All Done!\n" << std::flush;
  return 0;
}

}  // namespace ostrel

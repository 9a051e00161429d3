// Post-edit checks of the configuration editor's fields.
#include "confedit/entry_checks.hpp"

#include <optional>

#include "formats/door_config.hpp"
#include "platform/ascii_case.hpp"

namespace ostrel {

namespace {

constexpr std::size_t kPathCapacity = DoorConfig::kPathCapacity;

// Only the second character is tested; the first is not checked to be a letter.
bool HasDriveLetter(std::string_view value) { return value.size() >= 2 && value[1] == ':'; }

}  // namespace

CheckOutcome CheckDirectoryPath(std::string_view value) {
  CheckOutcome out{std::string(value), {}};
  // An empty value also takes this branch and becomes "\", which then fails the drive-letter test.
  if (out.value.empty() || out.value.back() != '\\') {
    // For example, a 40-character path without "\" is refused, while a 39-character path grows to
    // 40 with the "\" added.
    if (out.value.size() >= kPathCapacity) {
      // Adding the "\" and cutting to 40 would store the path without it,
      // and the programs would then glue file names onto the last directory.
      out.error = kPathTooLongText;
      return out;
    }
    out.value += '\\';
  }
  // This test runs on values that already ended in "\" as well, so a mended value can still be
  // refused.
  if (!HasDriveLetter(out.value)) out.error = kNeedDriveLetterText;
  return out;
}

CheckOutcome CheckRaSystemPath(std::string_view value, bool left_by_escape,
                               const DosPaths& paths) {
  CheckOutcome out = CheckDirectoryPath(value);
  // The CONFIG.RA test runs only on a value that passed the format checks and was not left by ESC.
  if (!out.Passed() || left_by_escape) return out;
  std::string host;
  const std::string config_ra = out.value + "CONFIG.RA";
  if (paths.TryResolve(config_ra, host) != 0 || !FileExists(host)) {
    out.error = ConfigRaNotFoundText(out.value);
  }
  return out;
}

CheckOutcome CheckWorkDrive(std::string_view value, const DosPaths& paths) {
  CheckOutcome out{std::string(value), {}};
  // For example, "C" becomes "C:" and passes without any drive-mapping test.
  if (out.value.size() == 1) {
    out.value += ':';
    return out;
  }
  // For example, "CX" becomes "C:" and also passes without a mapping test.
  if (out.value.size() == 2 && out.value[1] != ':') {
    out.value[1] = ':';
    return out;
  }
  // Only a letter followed by ":" reaches the mapping test; an empty value or one of three or more
  // characters falls through to the error.
  if (out.value.size() == 2 && paths.DriveMapped(out.value[0])) return out;
  out.error = kBadDriveText;
  return out;
}

CheckOutcome CheckScreenPath(std::string_view value, bool empty_allowed, bool left_by_escape) {
  CheckOutcome out{std::string(value), {}};
  // The door adds ".ASC", ".ANS" and the like itself.
  if (std::size_t dot = out.value.find('.'); dot != std::string::npos) out.value.erase(dot, 4);
  const bool empty_ok = empty_allowed && out.value.empty();
  // ESC skips only the drive-letter test; the upper-casing below still applies.
  if (!left_by_escape && !empty_ok && !HasDriveLetter(out.value)) out.error = kNeedDriveLetterText;
  out.value = UpperCase(out.value);
  return out;
}

ProgramSearch::ProgramSearch(const DosPaths& paths, std::string editor_dir)
    : paths_(paths), editor_dir_(std::move(editor_dir)) {}

bool ProgramSearch::Found(std::string_view name) const {
  if (name.empty()) return false;
  // The current directory (an empty entry), the editor's directory, then
  // PATH: the door's own program search over that list.
  std::string search = ":";
  if (!editor_dir_.empty()) search += editor_dir_ + ":";
  search += paths_.Env("PATH").value_or("");
  const DosPaths& base = paths_;
  // This builds a resolver whose PATH lookup returns the list built above and passes every other
  // variable to the original. FindProgram therefore searches these directories in this order.
  DosPaths with_search([&base, &search](const std::string& variable) -> std::optional<std::string> {
    if (variable == "PATH") return search;
    return base.Env(variable);
  });
  return !with_search.FindProgram(name).empty();
}

CheckOutcome ProgramSearch::Check(std::string_view name) const {
  CheckOutcome out{std::string(name), {}};
  if (!Found(name)) out.error = ProgramNotFoundText(name);
  return out;
}

std::string ProgramNotFoundText(std::string_view name) {
  return std::string(name) + " was not found on your DOS path - Try again";
}

std::string ConfigRaNotFoundText(std::string_view ra_system_path) {
  return std::string(ra_system_path) + "CONFIG.RA was not found - Try again";
}

}  // namespace ostrel

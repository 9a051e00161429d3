// The checks the configuration editor runs when the sysop leaves a field.
//
// Each check takes the value as typed and returns the value to store (some
// checks mend it: a final "\" added, ":" after a drive letter, an extension
// cut off) and, when the value is refused, the text of the error window.
// A refused value is still stored as returned, and the cursor goes back to
// the field.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_path.hpp"

namespace ostrel {

inline constexpr std::string_view kNeedDriveLetterText =
    "Please include the DRIVE Letter in the path";
inline constexpr std::string_view kBadDriveText = "Please enter a valid Drive Letter";
inline constexpr std::string_view kPathTooLongText =
    "The path must end in \\ within 40 characters - Try again";

struct CheckOutcome {
  std::string value;  // what the field holds afterwards
  std::string error;  // empty when the value passed

  [[nodiscard]] bool Passed() const { return error.empty(); }
};

// "Path to EXITINFO.BBS", "Path to OSUSER.DAT", "Local Mail Directory": a
// final "\" is added when missing; the second character must be ":" (even
// when the field is left by ESC; an empty path becomes "\" and fails). A
// 40-character path without its final "\" has no room for it and is
// refused rather than stored without it.
[[nodiscard]] CheckOutcome CheckDirectoryPath(std::string_view value);

// "Path to CONFIG.RA": as CheckDirectoryPath, and then, unless the field was
// left by ESC, CONFIG.RA must exist as a file in that directory.
[[nodiscard]] CheckOutcome CheckRaSystemPath(std::string_view value, bool left_by_escape,
                                             const DosPaths& paths);

// "Work Drive": one character gets ":" appended; two characters whose second
// is not ":" get it replaced by ":"; a letter and ":" passes when the drive
// is mapped; an empty value fails.
[[nodiscard]] CheckOutcome CheckWorkDrive(std::string_view value, const DosPaths& paths);

// The welcome, news and goodbye screens and the bulletins: four characters
// from the first "." are deleted; unless the field was left by ESC the
// second character must be ":" (an empty bulletin passes); the value is put
// in upper case either way.
[[nodiscard]] CheckOutcome CheckScreenPath(std::string_view value, bool empty_allowed,
                                           bool left_by_escape);

// The program-path check of the archiver and protocol program names. A name
// passes when it is not empty and names a program in the current
// directory, in the editor's own directory, or in a directory of PATH, in
// that order, matched the way the door finds its programs (any case, with
// or without a DOS extension such as .EXE).
class ProgramSearch {
 public:
  // `paths` must outlive the search; `editor_dir` is the host directory the
  // editor was started from (empty when unknown).
  ProgramSearch(const DosPaths& paths, std::string editor_dir);

  [[nodiscard]] bool Found(std::string_view name) const;
  [[nodiscard]] CheckOutcome Check(std::string_view name) const;

 private:
  const DosPaths& paths_;
  std::string editor_dir_;
};

// "<name> was not found on your DOS path - Try again".
[[nodiscard]] std::string ProgramNotFoundText(std::string_view name);

// "<path>CONFIG.RA was not found - Try again".
[[nodiscard]] std::string ConfigRaNotFoundText(std::string_view ra_system_path);

}  // namespace ostrel

// DOS paths on a Linux file system.
//
// Stored paths are DOS paths ("C:\RA\MSGBASE\") and the board's files may
// have been written by DOS programs (upper case) or by Linux tools (any
// case). Every file the programs open goes through this resolver:
//   - a drive letter maps to a host directory through the environment
//     variable OSTREL_DRIVE_<letter> (OSTREL_DRIVE_C=/srv/bbs); an unmapped
//     drive fails like a bad drive under DOS (failure 15);
//   - "\" and "/" both separate components; a path that starts with "/" is a
//     host path (no drive mapping); a path without drive is relative to the
//     working directory; one that starts with "\" but has no drive starts
//     at the root of the drive whose directory holds the working directory
//     (the host root when none does); "." and ".." work as on DOS and never
//     climb above a drive's root;
//   - each component is matched case-insensitively against what exists, so a
//     file that exists under another spelling is never created a second
//     time; a component that does not exist keeps the program's spelling.
//     This holds for host paths too, so "/srv/bbs/MSGINFO.BBS" finds
//     msginfo.bbs; a spelling that exists as written is always kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class DosPaths {
 public:
  // Looks environment variables up; the default reads the process
  // environment. Tests pass their own.
  using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

  DosPaths();
  explicit DosPaths(EnvLookup env);

  // Resolves a DOS or host path to a host path. Returns 0 and sets `host`,
  // or a DOS failure number (15 for an unmapped drive). A trailing
  // separator is kept as "/" so that a file name can be appended.
  [[nodiscard]] std::uint16_t TryResolve(std::string_view path, std::string& host) const;
  // Throws RunTimeError, located at the caller's line, on failure.
  [[nodiscard]] std::string Resolve(
      std::string_view path, std::source_location where = std::source_location::current()) const;

  // The host directory of a drive letter, if mapped.
  [[nodiscard]] std::optional<std::string> DriveRoot(char letter) const;
  [[nodiscard]] bool DriveMapped(char letter) const { return DriveRoot(letter).has_value(); }

  // An environment variable (RA, PATH, COMSPEC, DSZLOG ...).
  [[nodiscard]] std::optional<std::string> Env(const std::string& name) const;

  // Finds a program on the host PATH by name, case-insensitively ("ZIP.EXE"
  // finds /usr/bin/zip: a DOS extension .EXE, .COM or .BAT is tried with
  // and without). Only executable regular files count; an empty PATH entry
  // is the working directory; a name with a directory part is resolved, not
  // searched for. Returns the host path, empty when not found.
  [[nodiscard]] std::string FindProgram(std::string_view name) const;

 private:
  EnvLookup env_;
};

// True when `path` names an existing regular file / directory (host path).
[[nodiscard]] bool FileExists(const std::string& host_path);
[[nodiscard]] bool DirectoryExists(const std::string& host_path);

// Looks a single name up case-insensitively in a host directory; returns the
// spelling on disk, or nullopt.
[[nodiscard]] std::optional<std::string> FindEntryNoCase(const std::string& host_dir,
                                                         std::string_view name);

// Appends "\" unless the text already ends in "\" or "/" (or is empty).
[[nodiscard]] std::string WithTrailingBackslash(std::string_view dos_dir);

}  // namespace ostrel

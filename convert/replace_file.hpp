// Putting a converted file in place of the old one so that a crash at any
// moment leaves the sysop a complete file under the old name.
//
// The new file is built beside its target (same directory, so the same file
// system) and flushed to disk, and only then renamed over the target: a
// rename within one directory replaces the name in one step. Names that the
// programs choose themselves (OSTCFG.NEW, OSUSER.OLD ...) are matched
// case-insensitively against what the directory holds, so a file written by
// a DOS tool in upper case or by a Linux tool in lower case is the same file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/record_file.hpp"

namespace ostrel {

// The host path of `name` in the directory that holds `target`, in the
// spelling found on disk when such an entry exists.
[[nodiscard]] std::string PathBeside(const std::string& target, std::string_view name);

// The file that `path` names after following symbolic links, so that a
// converted file replaces the file the other programs read rather than a
// link to it; `path` itself when it cannot be resolved.
[[nodiscard]] std::string FileBehindLinks(const std::string& path);

// Flushes an open file's data to disk (a rename over the old file must
// never be able to leave an empty file behind after a crash).
[[nodiscard]] std::uint16_t TrySyncFile(const RecordFile& file);

// Makes `copy_path` a second name for the file at `path` (a hard link; a
// byte copy flushed to disk where the file system has no links), replacing
// whatever `copy_path` held. `path` is left as it was.
[[nodiscard]] std::uint16_t TryKeepCopy(const std::string& path, const std::string& copy_path);

// Renames `from` over `to` in one step.
[[nodiscard]] std::uint16_t TryRenameOver(const std::string& from, const std::string& to);

// Removes a half-built file when the conversion stops before the file was
// put in place; Keep() once the rename has happened.
class NewFileGuard {
 public:
  explicit NewFileGuard(std::string path) : path_(std::move(path)) {}
  NewFileGuard(const NewFileGuard&) = delete;
  NewFileGuard& operator=(const NewFileGuard&) = delete;
  ~NewFileGuard();
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

}  // namespace ostrel

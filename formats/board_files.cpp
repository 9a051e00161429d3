// The search for the board's shared files: current directory first, then
// the RA directory, then the board's system directory.
#include "formats/board_files.hpp"

#include <optional>

namespace ostrel {

namespace {

// The host path of `dos_path` when it names an existing regular file.
std::optional<std::string> ExistingFile(const DosPaths& paths, const std::string& dos_path) {
  std::string host;
  if (paths.TryResolve(dos_path, host) != 0) return std::nullopt;
  if (!FileExists(host)) return std::nullopt;
  return host;
}

}  // namespace

std::uint16_t FindBoardFile(const DosPaths& paths, std::string_view ra_system_path,
                            std::string_view name, std::string& host_path) {
  if (auto here = ExistingFile(paths, std::string(name))) {
    host_path = *here;
    return 0;
  }
  // An empty RA is no directory at all (DOS has no empty variables). RA may
  // already end in a separator; the name is joined with exactly one.
  if (auto ra = paths.Env("RA"); ra && !ra->empty()) {
    if (auto in_ra = ExistingFile(paths, WithTrailingBackslash(*ra) + std::string(name))) {
      host_path = *in_ra;
      return 0;
    }
  }
  std::string host;
  if (std::uint16_t err = paths.TryResolve(std::string(ra_system_path) + std::string(name), host)) {
    return err;
  }
  host_path = host;
  return 0;
}

}  // namespace ostrel

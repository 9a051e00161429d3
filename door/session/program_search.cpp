// The search for external programs: as given, the door's directory, PATH.
#include "door/session/program_search.hpp"

#include <unistd.h>

#include <array>
#include <optional>

namespace ostrel {

namespace {

// Looks for `name` in one host directory only, with the same name rules as
// the PATH search: the resolver is asked with a PATH of just that directory.
std::string FindInDirectory(const DosPaths& paths, std::string_view name, const std::string& dir) {
  // A directory whose name holds the PATH separator cannot be given this way;
  // such a directory is skipped rather than split in two.
  if (dir.find(':') != std::string::npos) return {};
  const DosPaths one_dir([&paths, &dir](const std::string& var) -> std::optional<std::string> {
    if (var == "PATH") return dir;
    return paths.Env(var);
  });
  return one_dir.FindProgram(name);
}

bool HasDirectoryPart(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos ||
         (name.size() >= 2 && name[1] == ':');
}

}  // namespace

std::string FindExternalProgram(const DosPaths& paths, std::string_view name,
                                const std::string& own_dir) {
  if (name.empty()) return {};
  // As given: a path is resolved and not searched for any further.
  if (HasDirectoryPart(name)) return paths.FindProgram(name);
  if (std::string found = FindInDirectory(paths, name, "."); !found.empty()) return found;
  if (!own_dir.empty()) {
    if (std::string found = FindInDirectory(paths, name, own_dir); !found.empty()) return found;
  }
  return paths.FindProgram(name);
}

std::string OwnProgramDirectory() {
  std::array<char, 4096> buf{};
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string path(buf.data(), static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace ostrel

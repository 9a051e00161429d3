// DOS paths resolved against a Linux file system.
//
// A path is split into a starting directory (a mapped drive's root, the
// working directory, or the host root) and its components; each component
// is then looked up case-insensitively in the directory built so far. The
// resolver never creates anything: it only decides which host name a DOS
// name stands for.
#include "platform/dos_path.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/ascii_case.hpp"
#include "platform/dos_error.hpp"

namespace ostrel {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Case-insensitive for ASCII letters only; other bytes (code page 437
// accents) must match exactly, as they did on DOS file systems.
bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string out = dir.empty() ? std::string(".") : dir;
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

// True when `dir` is `root` or lies below it (both without trailing "/",
// except the host root "/").
bool DirectoryWithin(const std::string& dir, const std::string& root) {
  if (root == "/") return true;
  if (dir.compare(0, root.size(), root) != 0) return false;
  return dir.size() == root.size() || dir[root.size()] == '/';
}

std::string WorkingDirectory() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return {};
  return cwd.get();
}

// Removes trailing "/" except from the host root itself.
std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// "ZIP.EXE" -> "ZIP": the extensions DOS ran programs by.
std::optional<std::string> WithoutDosExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string ext = UpperCase(name.substr(dot + 1));
  if (ext != "EXE" && ext != "COM" && ext != "BAT") return std::nullopt;
  return std::string(name.substr(0, dot));
}

bool IsExecutableFile(const std::string& host_path) {
  return FileExists(host_path) && ::access(host_path.c_str(), X_OK) == 0;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Where a path's components start: the host directory and the one that
// ".." may not climb above.
struct PathStart {
  std::string base;
  std::string floor;
};

}  // namespace

DosPaths::DosPaths()
    : env_([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      }) {}

DosPaths::DosPaths(EnvLookup env) : env_(std::move(env)) {}

std::optional<std::string> DosPaths::Env(const std::string& name) const { return env_(name); }

std::optional<std::string> DosPaths::DriveRoot(char letter) const {
  if (!IsAsciiLetter(letter)) return std::nullopt;
  std::optional<std::string> root = env_(std::string("OSTREL_DRIVE_") + AsciiUpper(letter));
  if (!root || root->empty()) return std::nullopt;
  if (root->front() != '/') *root = JoinHost(WorkingDirectory(), *root);
  return WithoutTrailingSlash(*root);
}

std::uint16_t DosPaths::TryResolve(std::string_view path, std::string& host) const {
  const bool has_drive = path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
  const bool from_a_root = (has_drive && path.size() > 2 && IsSeparator(path[2])) ||
                           (!path.empty() && path.front() == '/');
  // A working directory that has been removed only matters to paths that
  // start from it.
  const std::string cwd = WorkingDirectory();
  if (cwd.empty() && !from_a_root) return kDosPathNotFound;

  // The root of the drive that holds the working directory (the most
  // specific mapping wins), or the host root when no drive holds it.
  auto current_drive_root = [&]() {
    std::string best = "/";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      std::optional<std::string> root = DriveRoot(letter);
      if (root && DirectoryWithin(cwd, *root) && root->size() > best.size()) best = *root;
    }
    return best;
  };

  PathStart start;
  std::string_view rest = path;
  if (has_drive) {
    std::optional<std::string> root = DriveRoot(path[0]);
    if (!root) return kDosBadDrive;
    rest = path.substr(2);
    start.floor = *root;
    // "C:NAME" is relative to the drive's current directory: the working
    // directory when it lies on that drive, else the drive's root.
    const bool drive_relative = rest.empty() || !IsSeparator(rest.front());
    start.base = drive_relative && DirectoryWithin(cwd, *root) ? cwd : *root;
  } else if (!path.empty() && path.front() == '/') {
    start.base = "/";
    start.floor = "/";
  } else if (!path.empty() && path.front() == '\\') {
    start.base = current_drive_root();
    start.floor = start.base;
  } else {
    start.base = cwd;
    start.floor = current_drive_root();
  }

  std::string out = start.base;
  std::size_t pos = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && IsSeparator(rest[pos])) ++pos;
    std::size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(pos, end - pos);
    pos = end;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (out.size() > start.floor.size()) {
        const std::size_t slash = out.rfind('/');
        out.erase(slash == 0 ? 1 : slash);
      }
      continue;
    }
    const std::optional<std::string> on_disk = FindEntryNoCase(out, component);
    out = JoinHost(out, on_disk ? std::string_view(*on_disk) : component);
  }
  // A directory named with a trailing separator keeps it, so that a name
  // can be appended to the result.
  if (!rest.empty() && IsSeparator(rest.back()) && out.back() != '/') out += '/';
  host = std::move(out);
  return 0;
}

std::string DosPaths::Resolve(std::string_view path, std::source_location where) const {
  std::string host;
  ThrowIfFailed(TryResolve(path, host), where);
  return host;
}

std::string DosPaths::FindProgram(std::string_view name) const {
  if (name.empty()) return {};
  std::vector<std::string> names{std::string(name)};
  if (std::optional<std::string> bare = WithoutDosExtension(name)) names.push_back(*bare);

  // A name with a directory part is not searched for.
  const bool has_directory = name.find_first_of("/\\") != std::string_view::npos ||
                             (name.size() >= 2 && name[1] == ':');
  if (has_directory) {
    for (const std::string& candidate : names) {
      std::string host;
      if (TryResolve(candidate, host) == 0 && IsExecutableFile(host)) return host;
    }
    return {};
  }

  const std::string search = env_("PATH").value_or("");
  std::size_t pos = 0;
  while (pos <= search.size()) {
    std::size_t end = search.find(':', pos);
    if (end == std::string::npos) end = search.size();
    // An empty PATH entry stands for the working directory.
    std::string dir = search.substr(pos, end - pos);
    if (dir.empty()) dir = WorkingDirectory();
    pos = end + 1;
    for (const std::string& candidate : names) {
      const std::optional<std::string> on_disk = FindEntryNoCase(dir, candidate);
      if (!on_disk) continue;
      const std::string host = JoinHost(dir, *on_disk);
      if (IsExecutableFile(host)) return host;
    }
  }
  return {};
}

bool FileExists(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> FindEntryNoCase(const std::string& host_dir, std::string_view name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  // The program's own spelling wins whenever it exists.
  struct stat st {};
  if (::lstat(JoinHost(host_dir, name).c_str(), &st) == 0) return std::string(name);

  std::unique_ptr<DIR, DirCloser> dir(::opendir(host_dir.empty() ? "." : host_dir.c_str()));
  if (!dir) return std::nullopt;
  // Several spellings of one name: take the smallest, so that every run and
  // every program picks the same file whatever order the directory lists.
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view entry_name(entry->d_name);
    if (!SameNameNoCase(entry_name, name)) continue;
    if (!found || entry_name < *found) found = std::string(entry_name);
  }
  return found;
}

std::string WithTrailingBackslash(std::string_view dos_dir) {
  std::string out(dos_dir);
  if (!out.empty() && !IsSeparator(out.back())) out += '\\';
  return out;
}

}  // namespace ostrel

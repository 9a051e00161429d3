// DOS command lines: splitting, path resolution, DOS wildcard expansion.
#include "door/transfer/dos_command_line.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/ascii_case.hpp"

namespace ostrel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsDosPath(std::string_view arg) {
  const bool drive = arg.size() >= 2 && arg[1] == ':' &&
                     ((arg[0] >= 'A' && arg[0] <= 'Z') || (arg[0] >= 'a' && arg[0] <= 'z'));
  return drive || arg.find('\\') != std::string_view::npos;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// One part (name or extension) against its pattern.
bool PartMatches(std::string_view pattern, std::string_view text) {
  std::size_t t = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (t < text.size()) ++t;  // at the part's end `?` matches nothing
      continue;
    }
    if (t >= text.size() || AsciiUpper(p) != AsciiUpper(text[t])) return false;
    ++t;
  }
  return t == text.size();
}

// Name and extension, split at the last dot (no dot: no extension).
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool SameDirectory(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Host paths of files directly in `dir` become bare names.
void RelativeTo(const std::string& dir, std::vector<std::string>& arguments,
                const std::vector<bool>& is_path) {
  if (dir.empty()) return;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!is_path[i]) continue;
    const auto slash = arguments[i].rfind('/');
    if (slash == std::string::npos || slash + 1 == arguments[i].size()) continue;
    const std::string parent = slash == 0 ? "/" : arguments[i].substr(0, slash);
    if (!SameDirectory(parent, dir)) continue;
    arguments[i].erase(0, slash + 1);
    // A name that looks like an option stays a name.
    if (arguments[i].front() == '-') arguments[i].insert(0, "./");
  }
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> pieces;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) pieces.emplace_back(line.substr(start, i - start));
  }
  return pieces;
}

bool DosNameMatches(std::string_view pattern, std::string_view name) {
  const auto [pattern_base, pattern_ext] = SplitName(pattern);
  const auto [name_base, name_ext] = SplitName(name);
  return PartMatches(pattern_base, name_base) && PartMatches(pattern_ext, name_ext);
}

std::vector<std::string> ExpandDosWildcard(const std::string& host_dir, std::string_view pattern) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(host_dir.empty() ? "." : host_dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    const std::string name = it->path().filename().string();
    if (DosNameMatches(pattern, name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) {
    paths.push_back(host_dir.empty() ? name : host_dir + "/" + name);
  }
  return paths;
}

ChildCommand TranslateCommandLine(const DosPaths& paths, std::string_view line,
                                  const std::string& default_working_dir) {
  ChildCommand command;
  std::vector<bool> is_path;       // per argument: a resolved DOS path
  std::vector<std::string> named;  // the single files named so far
  const std::vector<std::string> words = SplitCommandLine(line);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    std::string host;
    // A word that is no DOS path, or one on a drive that is not mapped,
    // reaches the child as it is; the child reports what it cannot use.
    if (!IsDosPath(word) || paths.TryResolve(word, host) != 0) {
      command.arguments.push_back(word);
      is_path.push_back(false);
      continue;
    }
    const bool last = i + 1 == words.size();
    if (last && (word.back() == '\\' || word.back() == '/')) {
      while (host.size() > 1 && host.back() == '/') host.pop_back();
      command.working_dir = host;
      continue;
    }
    const auto slash = host.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : host.substr(0, slash == 0 ? 1 : slash);
    const std::string_view leaf =
        slash == std::string::npos ? std::string_view(host) : std::string_view(host).substr(slash + 1);
    if (HasWildcard(leaf)) {
      std::vector<std::string> found = ExpandDosWildcard(dir, leaf);
      // A file already named on the line (the archive being written) is
      // not added again: an archiver that expands its own wildcards skips
      // its archive, and lha and arj would otherwise pack the old packet
      // into the new one.
      std::erase_if(found, [&](const std::string& f) {
        return std::find(named.begin(), named.end(), f) != named.end();
      });
      if (!found.empty()) {
        if (dir == "/") {
          for (std::string& f : found) f.erase(0, 1);  // "//NAME" -> "/NAME"
        }
        command.arguments.insert(command.arguments.end(), found.begin(), found.end());
        is_path.resize(command.arguments.size(), true);
        continue;
      }
    }
    command.arguments.push_back(host);
    is_path.push_back(true);
    named.push_back(host);
  }
  if (command.working_dir.empty()) command.working_dir = default_working_dir;
  RelativeTo(command.working_dir, command.arguments, is_path);
  return command;
}

}  // namespace ostrel

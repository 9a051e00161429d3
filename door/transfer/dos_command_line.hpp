// DOS command lines turned into argument vectors for Linux programs.
//
// The configured command lines are DOS command lines
// ("-j -q C:\00012345.678\BBS.QWK C:\00012345.678\*.*"). A DOS archiver
// resolved its own paths and expanded its own wildcards; here the door does
// that for it, so that the same lines work with Info-ZIP zip and unzip, arj
// and lha:
//   - the line is split at blanks into arguments (no quoting: DOS had none);
//   - an argument that is a DOS path (a drive letter and colon, or a
//     backslash anywhere) is resolved to its host path;
//   - a `*` or `?` in the last component of such a path is expanded against
//     its directory the DOS way: the name and the extension (after the last
//     dot) are matched separately, without regard to case; `*` matches the
//     rest of its part, `?` one character or nothing at the part's end; so
//     `*.*` matches every file, with or without an extension, and `*` only
//     files without one. Only regular files match; the names come sorted;
//     when nothing matches the (resolved) argument is left as it is; a
//     file named by an earlier argument (the archive) is left out;
//   - a last argument that is a DOS path ending in `\` is the DOS archivers'
//     "extract here": it becomes the child's working directory and is not
//     passed as an argument.
// The child runs in that directory, or else in the caller's default one;
// a resolved file that lies directly in it is passed by its bare name, so
// that archivers which store the paths they are given (lha) store plain
// names, as the DOS archivers did.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.hpp"

namespace ostrel {

// The line split at blanks and tabs; empty pieces are dropped.
[[nodiscard]] std::vector<std::string> SplitCommandLine(std::string_view line);

// True when `name` (a file name without directory) matches the DOS
// wildcard `pattern`.
[[nodiscard]] bool DosNameMatches(std::string_view pattern, std::string_view name);

// The regular files in `host_dir` whose names match `pattern`, as host
// paths (`host_dir` + "/" + name), sorted by name.
[[nodiscard]] std::vector<std::string> ExpandDosWildcard(const std::string& host_dir,
                                                         std::string_view pattern);

// What a command line becomes for the child.
struct ChildCommand {
  std::vector<std::string> arguments;  // argv[1..]
  std::string working_dir;             // host path; empty: the door's own
};

// `default_working_dir` (a host path, may be empty) is where the child runs
// unless the line names a directory.
[[nodiscard]] ChildCommand TranslateCommandLine(const DosPaths& paths, std::string_view line,
                                                const std::string& default_working_dir);

}  // namespace ostrel

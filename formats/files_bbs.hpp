// FILES.BBS, the text list of a download area's files.
//
// Each line is read up to 100 characters; the rest of a longer line is
// skipped. Lines end in CR LF, LF or CR, and a Ctrl-Z ends the file as it
// does every DOS text file. A line that begins with a space continues the
// description of the file above it; any other non-empty line names a file:
// its first word (words are separated by spaces only) is the file name, the
// text after it with leading blanks removed is the description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr std::size_t kFilesBbsLineLength = 100;

enum class FilesBbsLineKind {
  kEmpty,
  kContinuation,  // begins with a space
  kFile,          // names a file
};

struct FilesBbsLine {
  FilesBbsLineKind kind = FilesBbsLineKind::kEmpty;
  std::string text;         // the line as read
  std::string file_name;    // kFile: the first word
  std::string description;  // kFile: the rest, leading blanks removed; may be empty

  bool operator==(const FilesBbsLine&) const = default;
};

// Parses one line as read (without its line end).
[[nodiscard]] FilesBbsLine ParseFilesBbsLine(std::string_view line);

// The lines of a FILES.BBS text, each cut to 100 characters.
[[nodiscard]] std::vector<std::string> SplitFilesBbsText(std::string_view text);

// Reads and parses the whole of FILES.BBS at `host_path`. Returns the DOS
// number of a failure to read it, 0 = done.
[[nodiscard]] std::uint16_t ReadFilesBbs(const std::string& host_path,
                                         std::vector<FilesBbsLine>& lines);

}  // namespace ostrel

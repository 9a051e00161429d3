// FILES.BBS read into its lines: a file name with its description, more
// description for the file above, or an empty line.
#include "formats/files_bbs.hpp"

#include "platform/record_file.hpp"

namespace ostrel {

namespace {

constexpr char kCtrlZ = 0x1A;

}  // namespace

FilesBbsLine ParseFilesBbsLine(std::string_view line) {
  FilesBbsLine out;
  out.text = line;
  if (line.empty()) return out;
  if (line.front() == ' ') {
    out.kind = FilesBbsLineKind::kContinuation;
    return out;
  }
  out.kind = FilesBbsLineKind::kFile;
  std::size_t name_end = line.find(' ');
  out.file_name = line.substr(0, name_end);
  if (name_end != std::string_view::npos) {
    std::string_view rest = line.substr(name_end);
    std::size_t start = rest.find_first_not_of(' ');
    if (start != std::string_view::npos) out.description = rest.substr(start);
  }
  return out;
}

std::vector<std::string> SplitFilesBbsText(std::string_view text) {
  if (std::size_t eof = text.find(kCtrlZ); eof != std::string_view::npos) {
    text = text.substr(0, eof);
  }
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    lines.emplace_back(line.substr(0, kFilesBbsLineLength));
    if (end == std::string_view::npos) break;
    // CR LF is one line end; a lone CR or LF is one too.
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
  return lines;
}

std::uint16_t ReadFilesBbs(const std::string& host_path, std::vector<FilesBbsLine>& lines) {
  lines.clear();
  std::string text;
  if (std::uint16_t err = ReadWholeFile(host_path, text)) return err;
  for (const std::string& line : SplitFilesBbsText(text)) {
    lines.push_back(ParseFilesBbsLine(line));
  }
  return 0;
}

}  // namespace ostrel

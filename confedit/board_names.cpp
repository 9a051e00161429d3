// MESSAGES.RA search and board names for the configuration editor.
#include "confedit/board_names.hpp"

#include <cstdint>

#include "formats/board.hpp"
#include "formats/door_config.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

std::optional<LocatedFile> FindMessagesRa(const DosPaths& paths,
                                          const std::optional<std::string>& argument) {
  // With RA unset the prefix is empty, so this candidate becomes "\MESSAGES.RA", the root of the
  // current drive, and the next one becomes a bare "MESSAGES.RA".
  const std::string ra = paths.Env("RA").value_or("");
  std::vector<std::string> candidates;
  if (argument) candidates.push_back(*argument);
  candidates.push_back(ra + "\\MESSAGES.RA");
  candidates.push_back(ra + "MESSAGES.RA");
  candidates.push_back("MESSAGES.RA");
  for (const std::string& shown : candidates) {
    std::string host;
    // A candidate that does not resolve is skipped and the search goes on; whether the file exists
    // is tested on the resolved host path.
    if (paths.TryResolve(shown, host) != 0) continue;
    if (FileExists(host)) return LocatedFile{shown, host};
  }
  return std::nullopt;
}

std::vector<std::string> ReadBoardNames(const std::string& host_path) {
  // The vector is sized up front, so a failed open or a short file still yields kMaxBoards
  // entries, and any entry not read stays empty.
  std::vector<std::string> names(kMaxBoards);
  RecordFile file;
  if (file.TryOpen(host_path, BoardRecord::kSize, OpenMode::kRead) != 0) return names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    BoardRecord record;
    // A file of fewer than 200 records leaves the missing boards unnamed.
    if (file.TryRead(record.bytes) != 0) break;
    names[i] = record.Name();
  }
  return names;
}

std::string PickListText(const std::string& board_name) {
  // An empty name, for an unused board or one past the end of a short file, shows as "[NotUsed]".
  return board_name.empty() ? std::string("[NotUsed]") : board_name;
}

}  // namespace ostrel

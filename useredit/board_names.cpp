// Finding MESSAGES.RA and reading the board names for the pick list.
#include "useredit/board_names.hpp"

#include <vector>

namespace ostrel {

// Candidates are tried in order and the first that resolves and exists as a file wins. A given
// argument is the only candidate, so a wrong argument never falls back to the RA variable.
std::optional<MessagesRaPath> FindMessagesRa(const DosPaths& paths,
                                             const std::optional<std::string>& argument) {
  std::vector<std::string> candidates;
  if (argument) {
    candidates.push_back(*argument);
  } else {
    // An unset RA reads as empty: "\MESSAGES.RA" is then the root of the
    // current drive.
    std::string ra = paths.Env("RA").value_or("");
    candidates.push_back(ra + "\\MESSAGES.RA");
    // This covers an RA that already ends in a backslash. For RA "C:\RA\", this gives
    // "C:\RA\MESSAGES.RA", where the line above gave a doubled backslash.
    candidates.push_back(ra + "MESSAGES.RA");
    candidates.push_back("MESSAGES.RA");
  }
  for (const std::string& dos : candidates) {
    std::string host;
    // A path that cannot be resolved is skipped like a missing file, not reported.
    if (paths.TryResolve(dos, host) != 0) continue;
    if (FileExists(host)) return MessagesRaPath{dos, host};
  }
  return std::nullopt;
}

std::uint16_t BoardNames::TryReload() {
  // Closing first makes the reads start again at record 0 on every reload.
  file_.Close();
  if (std::uint16_t err = file_.TryOpen(path_.host_path, BoardRecord::kSize, OpenMode::kRead)) {
    return err;
  }
  std::int64_t records = 0;
  if (std::uint16_t err = file_.TryRecordCount(records)) return err;
  // The names are built in a local array and moved in only at the end, so any early return leaves
  // `names_` as it was.
  std::array<std::string, kMaxBoards> names;
  BoardRecord record;
  for (int b = 1; b <= kMaxBoards; ++b) {
    std::string name;
    // Boards past the file's record count are not read. With 150 records, boards 151 to 200 get an
    // empty name and so "[NotUsed]".
    if (b <= records) {
      if (std::uint16_t err = file_.TryRead(record.bytes)) return err;
      name = record.Name();
    }
    names[static_cast<std::size_t>(b - 1)] = name.empty() ? std::string(kNotUsedBoard) : name;
  }
  names_ = std::move(names);
  return 0;
}

std::string BoardNames::ItemText(int board) const {
  // Numbers outside the board range give the not-used text instead of indexing outside `names_`.
  if (!BoardTable::IsBoardNumber(board)) return std::string(kNotUsedBoard);
  return names_[static_cast<std::size_t>(board - 1)];
}

}  // namespace ostrel

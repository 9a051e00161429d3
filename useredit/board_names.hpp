// MESSAGES.RA as the user editor uses it: where it is found, and the names
// of boards 1..200 for the board pick list.
//
// The file is found the way both editors find it: the second argument when
// given, else the RA environment variable followed by "\MESSAGES.RA", else
// RA followed by "MESSAGES.RA", else "MESSAGES.RA" in the working
// directory; the first that exists as a file wins. It is opened with
// 128-byte records and kept open; record b - 1 names board b.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/board.hpp"
#include "platform/dos_path.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

// The text a board without a name shows in the pick list; also the text of
// a board whose record lies past the end of a short MESSAGES.RA.
inline constexpr std::string_view kNotUsedBoard = "[NotUsed]";

struct MessagesRaPath {
  std::string dos_path;   // as the program built it, for messages
  std::string host_path;  // resolved
};

// The first candidate that exists as a file; nullopt when none does.
// `argument` is the second command-line argument, if any.
[[nodiscard]] std::optional<MessagesRaPath> FindMessagesRa(
    const DosPaths& paths, const std::optional<std::string>& argument);

class BoardNames {
 public:
  explicit BoardNames(MessagesRaPath path) : path_(std::move(path)) {}

  [[nodiscard]] const MessagesRaPath& Path() const { return path_; }

  // Opens the file again from its start (closing it first) and reads the
  // names of all 200 boards; a record the file does not hold, or an empty
  // name, gives "[NotUsed]". Returns the DOS number of a failure to open or
  // read, 0 when the names are loaded; on failure the old names stay.
  [[nodiscard]] std::uint16_t TryReload();

  // The pick-list text of board b (1..200).
  [[nodiscard]] std::string ItemText(int board) const;

  void Close() { file_.Close(); }

 private:
  MessagesRaPath path_;
  RecordFile file_;
  std::array<std::string, kMaxBoards> names_;
};

}  // namespace ostrel

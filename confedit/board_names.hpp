// Where the editor finds the board's MESSAGES.RA, and the board names it
// takes from it.
//
// MESSAGES.RA is looked for, first existing file wins:
//   1. the second command-line argument, when one is given;
//   2. the value of the environment variable RA + "\MESSAGES.RA";
//   3. the value of RA + "MESSAGES.RA";
//   4. "MESSAGES.RA" in the current directory.
// With RA unset its value is empty, so step 2 is the root of the current
// drive. Every candidate is a DOS path resolved through DosPaths, so a file
// stored as "messages.ra" is found as well.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dos_path.hpp"

namespace ostrel {

// A located file: the name as the editor shows it, and where it is on disk.
struct LocatedFile {
  std::string shown;  // the DOS path text the search built
  std::string host;   // the host path to open
};

// The first MESSAGES.RA of the search order above that exists as a file, or
// nullopt when none does.
[[nodiscard]] std::optional<LocatedFile> FindMessagesRa(const DosPaths& paths,
                                                       const std::optional<std::string>& argument);

// The names of boards 1..200 (element b - 1) as MESSAGES.RA holds them.
// Boards past the end of a short file, and every board when the file cannot
// be opened, have empty names; a damaged length byte is read as 40.
[[nodiscard]] std::vector<std::string> ReadBoardNames(const std::string& host_path);

// The text the board pick list shows for one board name.
[[nodiscard]] std::string PickListText(const std::string& board_name);

}  // namespace ostrel

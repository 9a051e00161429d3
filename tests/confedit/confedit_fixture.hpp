// Test support for the configuration editor: a scratch board directory
// mapped as drive C:, with MESSAGES.RA and CONFIG.RA written by the tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/board.hpp"
#include "formats/config_ra.hpp"
#include "platform/dos_path.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel::test {

// The whole file, empty when it cannot be read.
inline ByteVec FileBytes(const std::string& path) { return ReadBytes(path).value_or(ByteVec{}); }

// The names of the fixture's boards: board b is "Board number b" (14
// characters, so the short name is "Board numb"), board 7 is not used and
// board 200 is "Last Board".
inline std::vector<std::string> FixtureBoardNames() {
  std::vector<std::string> names(kMaxBoards);
  for (int b = 1; b < kMaxBoards; ++b) {
    if (b != 7) names[static_cast<std::size_t>(b - 1)] = "Board number " + std::to_string(b);
  }
  names[kMaxBoards - 1] = "Last Board";
  return names;
}

// MESSAGES.RA with the first `count` of the fixture's boards.
inline void WriteMessagesRa(const std::string& path, int count = kMaxBoards) {
  const std::vector<std::string> names = FixtureBoardNames();
  ByteVec data;
  for (int b = 1; b <= count; ++b) {
    BoardRecord record;
    if (b <= kMaxBoards) record.SetName(names[static_cast<std::size_t>(b - 1)]);
    data.insert(data.end(), record.bytes.begin(), record.bytes.end());
  }
  WriteBytes(path, data);
}

inline void WriteConfigRa(const std::string& path) {
  ConfigRa config;
  WriteBytes(path, ByteVec(config.bytes.begin(), config.bytes.end()));
}

// The editor's board in `dir`: c/ stands for drive C: with CONFIG.RA and
// MESSAGES.RA in C:\RA, and bin/ holds a zip program for the PATH.
inline void MakeEditorBoard(const TempDir& dir) {
  MakeDir(dir / "c/RA");
  MakeDir(dir / "bin");
  MakeFile(dir / "bin/zip", "#!/bin/sh\n", 0755);
  WriteConfigRa(dir / "c/RA/CONFIG.RA");
  WriteMessagesRa(dir / "c/RA/MESSAGES.RA");
}

// Environment lookups from a fixed table, for DosPaths.
inline DosPaths PathsWith(std::map<std::string, std::string> env) {
  return DosPaths([env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

}  // namespace ostrel::test

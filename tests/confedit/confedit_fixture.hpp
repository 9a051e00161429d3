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

// MESSAGES.RA with `count` records; board b is named "Board number b" (14
// characters, so the short name is "Board numb"), board 200 "Last Board".
inline void WriteMessagesRa(const std::string& path, int count = 200) {
  ByteVec data;
  for (int b = 1; b <= count; ++b) {
    BoardRecord record;
    if (b == 200) {
      record.SetName("Last Board");
    } else if (b != 7) {  // board 7 is not used
      record.SetName("Board number " + std::to_string(b));
    }
    data.insert(data.end(), record.bytes.begin(), record.bytes.end());
  }
  WriteBytes(path, data);
}

inline void WriteConfigRa(const std::string& path) {
  ConfigRa config;
  WriteBytes(path, ByteVec(config.bytes.begin(), config.bytes.end()));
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

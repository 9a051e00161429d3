// The configuration file as the editor holds it: opened at start-up and kept
// open until the program ends, read when it holds a whole record, otherwise
// created anew (empty) with a default record in memory; record 0 is written
// back only by "Save and Exit".
//
// States: after Open the file is open and `Config()` holds either record 0
// of the file (`Created()` false) or the defaults (`Created()` true, the
// file then has 0 bytes until Save).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/door_config.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

class ConfigStore {
 public:
  // Opens the host file `path`. When it opens and holds at least 5486 bytes
  // record 0 is read; otherwise the file is created (an existing short file
  // is cut to 0 bytes) and the record gets the defaults with the short
  // names from `board_names`. Returns 0, or the DOS number of a failure to
  // open or create the file.
  [[nodiscard]] std::uint16_t Open(const std::string& path,
                                   std::span<const std::string> board_names);

  [[nodiscard]] DoorConfig& Config() { return config_; }
  [[nodiscard]] const DoorConfig& Config() const { return config_; }
  [[nodiscard]] bool Created() const { return created_; }

  // Sets Version to "3.1" and writes the record at offset 0; bytes of the
  // file past the record are left alone. Returns a DOS failure number.
  [[nodiscard]] std::uint16_t Save();

  void Close() { file_.Close(); }

 private:
  RecordFile file_;
  DoorConfig config_;
  bool created_ = false;
};

}  // namespace ostrel

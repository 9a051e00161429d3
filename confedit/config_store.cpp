// Opening, creating and saving the editor's configuration file.
#include "confedit/config_store.hpp"

namespace ostrel {

std::uint16_t ConfigStore::Open(const std::string& path,
                                std::span<const std::string> board_names) {
  config_ = DoorConfig{};
  created_ = false;
  if (file_.TryOpen(path, DoorConfig::kSize, OpenMode::kReadWrite) == 0) {
    std::int64_t records = 0;
    if (std::uint16_t err = file_.TryRecordCount(records)) return err;
    if (records >= 1) {
      // A whole record that cannot be read is a failure, never a reason to
      // cut the file.
      DoorConfig read;
      if (std::uint16_t err = file_.TrySeek(0)) return err;
      if (std::uint16_t err = file_.TryRead(read.bytes)) return err;
      config_ = read;
      return 0;
    }
    file_.Close();
  }
  // Missing, empty or shorter than one record: start again from nothing.
  // The new file stays empty until the sysop saves.
  created_ = true;
  config_ = DoorConfig::Defaults(board_names);
  return file_.TryOpen(path, DoorConfig::kSize, OpenMode::kCreate);
}

std::uint16_t ConfigStore::Save() { return WriteDoorConfig(file_, config_); }

}  // namespace ostrel

// The newest call in LASTCALL.BBS: the last whole record of the file.
#include "formats/lastcall.hpp"

#include "platform/record_file.hpp"

namespace ostrel {

std::uint16_t ReadLastCall(const std::string& host_path, std::optional<LastCallRecord>& last) {
  last.reset();
  RecordFile file;
  if (std::uint16_t err = file.TryOpen(host_path, LastCallRecord::kSize, OpenMode::kRead)) {
    return err;
  }
  std::int64_t count = 0;
  if (std::uint16_t err = file.TryRecordCount(count)) return err;
  if (count == 0) return 0;
  if (std::uint16_t err = file.TrySeek(count - 1)) return err;
  LastCallRecord record;
  if (std::uint16_t err = file.TryRead(record.span())) return err;
  last = record;
  return 0;
}

}  // namespace ostrel

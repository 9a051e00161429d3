#include "formats/sysinfo.hpp"

#include "platform/record_file.hpp"

namespace ostrel {

std::uint16_t ReadSysInfo(const std::string& host_path, SysInfoRecord& record) {
  RecordFile file;
  if (std::uint16_t err = file.TryOpen(host_path, SysInfoRecord::kSize, OpenMode::kRead)) {
    return err;
  }
  SysInfoRecord fresh;
  if (std::uint16_t err = file.TryRead(fresh.span())) return err;
  record = fresh;
  return 0;
}

}  // namespace ostrel

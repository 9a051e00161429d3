// SYSINFO.BBS read: its one record, or the DOS number of the failure.
#include "formats/sysinfo.hpp"

#include "platform/record_file.hpp"

namespace ostrel {

std::uint16_t ReadSysInfo(const std::string& host_path, SysInfoRecord& record) {
  return TryReadRecordAt(host_path, 0, record);
}

}  // namespace ostrel

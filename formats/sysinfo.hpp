// The board's statistics record, SYSINFO.BBS: one record of 168 bytes,
// little-endian.
//
//   OFFSET  SIZE  FIELD
//        0     4  TotalCalls, int32: calls to the system so far
//        4   164  (not interpreted)
//
// EXITINFO.BBS carries a copy of this record from its offset 2.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bytes.hpp"

namespace ostrel {

struct SysInfoRecord : ByteImage<168> {
  std::int32_t TotalCalls() const { return GetI32(span(), 0); }
  void SetTotalCalls(std::int32_t v) { PutI32(span(), 0, v); }
};
static_assert(sizeof(SysInfoRecord) == 168);

// Reads record 0 of SYSINFO.BBS. Returns the DOS number, 0 = done; a file
// shorter than one record is 100 and leaves `record` as it was.
[[nodiscard]] std::uint16_t ReadSysInfo(const std::string& host_path, SysInfoRecord& record);

}  // namespace ostrel

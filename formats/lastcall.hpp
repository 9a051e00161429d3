// The board's list of recent calls, LASTCALL.BBS: records of 118 bytes, one
// per call, the newest last, little-endian.
//
//   OFFSET  SIZE  FIELD
//        0     1  (not interpreted)
//        1    36  CallerName, Str[35]
//       37    36  (not interpreted)
//       73    26  Location, Str[25]
//       99     2  Baud, word
//      101    17  (not interpreted)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.hpp"

namespace ostrel {

struct LastCallRecord : ByteImage<118> {
  static constexpr std::size_t kNameCapacity = 35;
  static constexpr std::size_t kLocationCapacity = 25;

  std::string CallerName() const { return GetCounted(span(), 1, kNameCapacity); }
  void SetCallerName(std::string_view v) { PutCounted(span(), 1, kNameCapacity, v); }
  std::string Location() const { return GetCounted(span(), 73, kLocationCapacity); }
  void SetLocation(std::string_view v) { PutCounted(span(), 73, kLocationCapacity, v); }
  std::uint16_t Baud() const { return GetU16(span(), 99); }
  void SetBaud(std::uint16_t v) { PutU16(span(), 99, v); }
};
static_assert(sizeof(LastCallRecord) == 118);

// Reads the newest (last whole) record of LASTCALL.BBS into `last`. A file
// without a whole record gives 0 and no record ("INFORMATION UNAVAILABLE");
// a tail shorter than a record is not a record. Returns the DOS
// number of an open or read failure, 0 = done.
[[nodiscard]] std::uint16_t ReadLastCall(const std::string& host_path,
                                         std::optional<LastCallRecord>& last);

}  // namespace ostrel

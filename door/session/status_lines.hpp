// The two status lines the door kit shows the sysop on screen rows 24 and
// 25, composed once the caller's record is ready. Each is at most 78
// characters:
//   "Ann Caller from Springfield, USA               Sec: 50       ALT-H = HangUp"
//   "Ostrel 3.2   2400 Baud   Last QWK: 01-01-80   Times On: 42   ...ALT-C = Chat"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

inline constexpr std::size_t kStatusLineWidth = 78;

struct StatusLineFacts {
  std::string caller_name;       // the kit's caller name
  std::string location;          // the kit's caller location
  std::uint16_t security = 0;
  std::uint32_t baud = 0;        // from EXITINFO.BBS
  std::int32_t last_qwk_day = 0; // LastQwkDate of the caller's record
  std::uint16_t calls = 0;       // the caller's calls, EXITINFO.BBS
};

struct StatusLines {
  std::string line1;
  std::string line2;
  bool operator==(const StatusLines&) const = default;
};

[[nodiscard]] StatusLines ComposeStatusLines(const StatusLineFacts& facts);

}  // namespace ostrel

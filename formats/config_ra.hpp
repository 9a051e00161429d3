// The board's system configuration CONFIG.RA: one 3186-byte record, read
// once at start-up and never written. Only the fields below are
// interpreted; the door changes nothing in it but its in-memory text path.
//
// Integers are little-endian words; texts are counted strings. The board
// defines the capacities of its text fields; the door relies only on the
// length byte, and reads each text with the capacity below (chosen to fit
// before the next field the door knows of, so that a damaged length byte
// can never pull in more than that).
//
//   OFFSET      SIZE  FIELD
//   595 + 6d       6  start of paging hours on day d (0 Sunday .. 6 Saturday), Str[5] "hh:mm"
//   637 + 6d       6  end of paging hours on day d, Str[5]
//   812           61  directory of the text screens, capacity 60 (the door's TextPath)
//   995           61  directory of the message base, capacity 60 (cut to 30 by the door)
//   1178 + 8k      8  network address k = 0..9: zone, net, node, point (words)
//   1258          39  name of the system, capacity 38 (the room up to 1297)
//   1297          61  default origin line, capacity 60 (as a board's own origin line)
//   1410          61  file name of the system log, capacity 60
//   1547           1  log style: nonzero selects the short line style
//   2503          61  location of the system, capacity 60
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.hpp"

namespace ostrel {

// A network address of the board.
struct NetAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  bool operator==(const NetAddress&) const = default;
};

struct ConfigRa : ByteImage<3186> {
  static constexpr std::size_t kPagingStart = 595, kPagingEnd = 637, kTextPath = 812,
                               kMsgBasePath = 995, kNetAddresses = 1178, kSystemName = 1258,
                               kDefaultOrigin = 1297, kSystemLog = 1410, kLogStyle = 1547,
                               kLocation = 2503;
  static constexpr std::size_t kTextPathCapacity = 60, kMsgBasePathCapacity = 60,
                               kSystemNameCapacity = 38, kDefaultOriginCapacity = 60,
                               kSystemLogCapacity = 60, kLocationCapacity = 60;
  static constexpr int kDays = 7;
  static constexpr int kAddressCount = 10;

  // Paging hours of day 0..6 (Sunday..Saturday); another day reads empty.
  std::string PagingStart(int day) const;
  std::string PagingEnd(int day) const;
  void SetPagingStart(int day, std::string_view hhmm);
  void SetPagingEnd(int day, std::string_view hhmm);

  std::string TextPath() const { return GetCounted(span(), kTextPath, kTextPathCapacity); }
  void SetTextPath(std::string_view v) { PutCounted(span(), kTextPath, kTextPathCapacity, v); }
  std::string MsgBasePath() const { return GetCounted(span(), kMsgBasePath, kMsgBasePathCapacity); }
  void SetMsgBasePath(std::string_view v) {
    PutCounted(span(), kMsgBasePath, kMsgBasePathCapacity, v);
  }

  // Address k = 0..9 (a board's address index); another index reads as the
  // zero address, the board's own data being outside the door's control.
  NetAddress Address(int k) const;
  void SetAddress(int k, const NetAddress& address);

  std::string SystemName() const { return GetCounted(span(), kSystemName, kSystemNameCapacity); }
  std::string DefaultOrigin() const {
    return GetCounted(span(), kDefaultOrigin, kDefaultOriginCapacity);
  }
  std::string SystemLog() const { return GetCounted(span(), kSystemLog, kSystemLogCapacity); }
  bool ShortLogStyle() const { return GetFlag(span(), kLogStyle); }
  std::string Location() const { return GetCounted(span(), kLocation, kLocationCapacity); }
  void SetSystemName(std::string_view v) {
    PutCounted(span(), kSystemName, kSystemNameCapacity, v);
  }
  void SetDefaultOrigin(std::string_view v) {
    PutCounted(span(), kDefaultOrigin, kDefaultOriginCapacity, v);
  }
  void SetSystemLog(std::string_view v) { PutCounted(span(), kSystemLog, kSystemLogCapacity, v); }
  void SetShortLogStyle(bool on) { PutFlag(span(), kLogStyle, on); }
  void SetLocation(std::string_view v) { PutCounted(span(), kLocation, kLocationCapacity, v); }
};
static_assert(ConfigRa::kSize == 3186);
static_assert(ConfigRa::kPagingStart + 6 * ConfigRa::kDays <= ConfigRa::kPagingEnd);
static_assert(ConfigRa::kNetAddresses + 8 * ConfigRa::kAddressCount == ConfigRa::kSystemName);
static_assert(ConfigRa::kSystemName + ConfigRa::kSystemNameCapacity + 1 == ConfigRa::kDefaultOrigin);

// Reads record 0 of the host file `path`. Returns 0, or a DOS failure
// number (100 when the file is shorter than one record); on failure `out` is
// left as it was. There is no writer: the door never changes the board's
// configuration.
[[nodiscard]] std::uint16_t ReadConfigRa(const std::string& path, ConfigRa& out);

}  // namespace ostrel

// CONFIG.RA: per-day paging hours, network addresses and reading the record.
#include "formats/config_ra.hpp"

#include "platform/record_file.hpp"

namespace ostrel {

namespace {

// Days 0..6 only; any other day makes the getters return empty and the setters do nothing, so no
// offset beyond the seven-entry table is ever used.
bool IsDay(int day) { return day >= 0 && day < ConfigRa::kDays; }

// Each day's entry is 6 bytes, a length byte plus five characters: day 3's start of paging is at
// 595 + 18 = 613 and its end at 637 + 18 = 655.
std::size_t DayOffset(std::size_t base, int day) { return base + 6 * static_cast<std::size_t>(day); }

}  // namespace

std::string ConfigRa::PagingStart(int day) const {
  return IsDay(day) ? GetCounted(span(), DayOffset(kPagingStart, day), 5) : std::string();
}

std::string ConfigRa::PagingEnd(int day) const {
  return IsDay(day) ? GetCounted(span(), DayOffset(kPagingEnd, day), 5) : std::string();
}

void ConfigRa::SetPagingStart(int day, std::string_view hhmm) {
  if (IsDay(day)) PutCounted(span(), DayOffset(kPagingStart, day), 5, hhmm);
}

void ConfigRa::SetPagingEnd(int day, std::string_view hhmm) {
  if (IsDay(day)) PutCounted(span(), DayOffset(kPagingEnd, day), 5, hhmm);
}

NetAddress ConfigRa::Address(int k) const {
  if (k < 0 || k >= kAddressCount) return {};
  // Each address is four words, 8 bytes: address 2 starts at 1178 + 16 = 1194, its net at 1196,
  // node at 1198 and point at 1200.
  std::size_t off = kNetAddresses + 8 * static_cast<std::size_t>(k);
  return {GetU16(span(), off), GetU16(span(), off + 2), GetU16(span(), off + 4),
          GetU16(span(), off + 6)};
}

void ConfigRa::SetAddress(int k, const NetAddress& address) {
  if (k < 0 || k >= kAddressCount) return;
  std::size_t off = kNetAddresses + 8 * static_cast<std::size_t>(k);
  PutU16(span(), off, address.zone);
  PutU16(span(), off + 2, address.net);
  PutU16(span(), off + 4, address.node);
  PutU16(span(), off + 6, address.point);
}

// The file holds a single record, so the read is always at record 0.
std::uint16_t ReadConfigRa(const std::string& path, ConfigRa& out) {
  return TryReadRecordAt(path, 0, out);
}

}  // namespace ostrel

// The board's configuration record: the fields the door reads.
#include "formats/config_ra.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/formats/field_tables.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

using test::CheckTextFields;
using test::TempDir;
using test::TextField;

// Each offset is that of the field's length byte, and the number after it is the capacity in
// characters. For example, SystemName's length is at 1258 and it holds up to 38 characters.
TEST(ConfigRaTest, TextsLieAtTheirOffsets) {
  const TextField<ConfigRa> fields[] = {
      {"TextPath", 812, 60, &ConfigRa::SetTextPath, &ConfigRa::TextPath},
      {"MsgBasePath", 995, 60, &ConfigRa::SetMsgBasePath, &ConfigRa::MsgBasePath},
      {"SystemName", 1258, 38, &ConfigRa::SetSystemName, &ConfigRa::SystemName},
      {"DefaultOrigin", 1297, 60, &ConfigRa::SetDefaultOrigin, &ConfigRa::DefaultOrigin},
      {"SystemLog", 1410, 60, &ConfigRa::SetSystemLog, &ConfigRa::SystemLog},
      {"Location", 2503, 60, &ConfigRa::SetLocation, &ConfigRa::Location},
  };
  CheckTextFields<ConfigRa>(fields);
}

// Each day's paging time is a 6-byte counted string (length, then 5 characters): starts from 595
// and ends from 637. Saturday, day 6, starts at 595 + 36, and its third byte is the second
// character, '6'. Days 7 and -1 read as empty.
TEST(ConfigRaTest, PagingHoursAddressesAndLogStyle) {
  ConfigRa c;
  for (int d = 0; d < 7; ++d) {
    c.SetPagingStart(d, "0" + std::to_string(d) + ":00");
    c.SetPagingEnd(d, "2" + std::to_string(d) + ":30");
  }
  EXPECT_EQ(c.bytes[595], 5);
  EXPECT_EQ(c.bytes[596], '0');
  EXPECT_EQ(c.bytes[595 + 36 + 2], '6');   // Saturday's start "06:00"
  EXPECT_EQ(c.bytes[637 + 36 + 2], '6');   // Saturday's end "26:30"
  EXPECT_EQ(c.PagingStart(0), "00:00");
  EXPECT_EQ(c.PagingEnd(6), "26:30");
  EXPECT_EQ(c.PagingStart(7), "");
  EXPECT_EQ(c.PagingEnd(-1), "");

  // Each address is eight bytes, four 16-bit values low byte first, from 1178. Address 9 starts at
  // 1178 + 72, so 0x0102 puts 0x02 there, and byte +79 is the high byte of 0x0708. For address 0,
  // 280 = 0x0118 is stored as 0x18 then 0x01.
  c.SetAddress(0, {2, 280, 1, 0});
  c.SetAddress(9, {0x0102, 0x0304, 0x0506, 0x0708});
  EXPECT_EQ(c.bytes[1178], 2);
  EXPECT_EQ(c.bytes[1180], 280 & 0xFF);
  EXPECT_EQ(c.bytes[1181], 280 >> 8);
  EXPECT_EQ(c.bytes[1178 + 72], 0x02);
  EXPECT_EQ(c.bytes[1178 + 79], 0x07);
  EXPECT_EQ(c.Address(0), (NetAddress{2, 280, 1, 0}));
  EXPECT_EQ(c.Address(9), (NetAddress{0x0102, 0x0304, 0x0506, 0x0708}));
  EXPECT_EQ(c.Address(10), NetAddress{});
  EXPECT_EQ(c.Address(-1), NetAddress{});

  // A fresh record reads as the long style, and byte 1547 holding 2 switches it to short.
  EXPECT_FALSE(c.ShortLogStyle());
  c.bytes[1547] = 2;
  EXPECT_TRUE(c.ShortLogStyle());

  // A setter given day 7 or address 10 must change no byte.
  ConfigRa before = c;
  c.SetAddress(10, {1, 1, 1, 1});
  c.SetPagingStart(7, "xx:xx");
  EXPECT_EQ(c, before);
}

// Only a file of exactly kSize, 3186 bytes, is read. A file one byte short, or an empty one,
// returns 100 and leaves the 0x33 fill in place. A missing file returns 2.
TEST(ConfigRaTest, ReadNeedsAWholeRecord) {
  TempDir dir;
  const std::string path = dir / "CONFIG.RA";
  ConfigRa source;
  source.SetSystemName("Ostrel Test Board");
  source.SetLocation("Springfield");
  for (std::size_t length : {std::size_t{3186}, std::size_t{3185}, std::size_t{0}}) {
    SCOPED_TRACE(length);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(source.bytes.data()),
                static_cast<std::streamsize>(length));
    }
    ConfigRa got;
    got.bytes.fill(0x33);
    ConfigRa untouched = got;
    if (length == ConfigRa::kSize) {
      ASSERT_EQ(ReadConfigRa(path, got), 0);
      EXPECT_EQ(got, source);
      EXPECT_EQ(got.SystemName(), "Ostrel Test Board");
    } else {
      EXPECT_EQ(ReadConfigRa(path, got), 100);
      EXPECT_EQ(got, untouched);
    }
  }
  ConfigRa got;
  EXPECT_EQ(ReadConfigRa(dir / "NONE.RA", got), 2);
}

}  // namespace
}  // namespace ostrel

// The 5-byte index record.
#include "formats/ndx.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(NdxRecordTest, FirstMessageOfAPacketIsBlockTwo) {
  // The block number fills the first four bytes and the conference is the fifth.
  NdxRecord r = NdxRecord::Make(2, 1);
  EXPECT_EQ(r.bytes, (std::array<std::uint8_t, 5>{0x00, 0x00, 0x00, 0x82, 0x01}));
  EXPECT_EQ(r.BlockNumber(), 2.0);
  EXPECT_EQ(r.Conference(), 1);
}

TEST(NdxRecordTest, ReadsWhatItWrote) {
  NdxRecord r = NdxRecord::Make(10, 200);
  EXPECT_EQ(r.bytes, (std::array<std::uint8_t, 5>{0x00, 0x00, 0x20, 0x84, 0xC8}));
  // Changing the block number leaves the conference byte, 200 (0xC8), as it was.
  r.SetBlockNumber(12345);
  EXPECT_EQ(r.BlockNumber(), 12345.0);
  EXPECT_EQ(r.Conference(), 200);
}

}  // namespace
}  // namespace ostrel

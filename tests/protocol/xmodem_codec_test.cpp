// The pure parts of the block protocols: blocks, block 0 and the names a
// received file may be stored under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/protocol/crc.hpp"
#include "platform/protocol/xmodem_block.hpp"
#include "platform/protocol/ymodem_header.hpp"

namespace ostrel::xmodem {
namespace {

// Copies the characters of `text` into a byte vector, so that string literals can serve as block
// data.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(XmodemBlockTest, EncodesPadsAndDecodes) {
  struct Case {
    int block_size;
    BlockCheck check;
    std::uint8_t header;
    std::size_t length;
  };
  // A block is a header byte, the block number, its complement, the padded data and then one
  // checksum byte or two CRC bytes: 3 + 128 + 1 = 132, 3 + 128 + 2 = 133 and 3 + 1024 + 2 = 1029.
  const std::vector<Case> cases = {
      {128, BlockCheck::kChecksum, kSoh, 132},
      {128, BlockCheck::kCrc16, kSoh, 133},
      {1024, BlockCheck::kCrc16, kStx, 1029},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> data = Bytes("123456789");
    // Block number 0xFF checks that its complement comes out as 0x00.
    const std::vector<std::uint8_t> block = EncodeBlock(0xFF, data, c.block_size, c.check);
    ASSERT_EQ(block.size(), c.length);
    EXPECT_EQ(block[0], c.header);
    EXPECT_EQ(block[1], 0xFF);
    EXPECT_EQ(block[2], 0x00);
    EXPECT_EQ(block[3 + 9], kSub);  // padding after the data
    // The decoder is given the body without its header byte, so it starts at the block number.
    const DecodedBlock decoded =
        DecodeBlockBody(std::span(block).subspan(1), c.block_size, c.check);
    EXPECT_EQ(decoded.fault, BlockFault::kNone);
    EXPECT_EQ(decoded.number, 0xFF);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), decoded.data.begin()));
  }
}

TEST(XmodemBlockTest, ChecksCoverThePaddedDataOnly) {
  std::vector<std::uint8_t> padded = Bytes("123456789");
  const auto checksum_block = EncodeBlock(1, padded, 128, BlockCheck::kChecksum);
  padded.resize(128, kSub);
  // The checksum is the sum of all 128 padded bytes kept to its low 8 bits, so the SUB padding
  // counts as well as the 9 data bytes.
  unsigned sum = 0;
  for (std::uint8_t b : padded) sum += b;
  EXPECT_EQ(checksum_block.back(), sum & 0xFF);
  // CRC-16 goes high byte first: over the data and the two CRC bytes the
  // CRC comes to 0.
  const auto crc_block = EncodeBlock(1, padded, 128, BlockCheck::kCrc16);
  EXPECT_EQ(Crc16(std::span(crc_block).subspan(3)), 0);
  // After 3 header bytes and 128 data bytes the CRC sits at indexes 131 (high) and 132 (low).
  EXPECT_EQ(Crc16(padded), (crc_block[131] << 8) | crc_block[132]);
}

TEST(XmodemBlockTest, FindsDamage) {
  const std::vector<std::uint8_t> block = EncodeBlock(5, Bytes("data"), 128, BlockCheck::kCrc16);
  struct Case {
    const char* label;
    std::size_t offset;  // byte of the whole block to change
    BlockFault fault;
  };
  // Offsets 1 and 2 hit the number and its complement, which then no longer agree; offset 3 is the
  // first data byte and 132 the low CRC byte, the last of the 133.
  const std::vector<Case> cases = {
      {"number", 1, BlockFault::kBadNumber},
      {"complement", 2, BlockFault::kBadNumber},
      {"data", 3, BlockFault::kBadCheck},
      {"crc", 132, BlockFault::kBadCheck},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> damaged = block;
    // XOR with 0x40 flips one bit, so each damaged copy differs from the block in a single byte.
    damaged[c.offset] ^= 0x40;
    EXPECT_EQ(DecodeBlockBody(std::span(damaged).subspan(1), 128, BlockCheck::kCrc16).fault,
              c.fault)
        << c.label;
  }
  // A body cut short is a bad block, not a read past its end.
  EXPECT_EQ(DecodeBlockBody(std::span(block).subspan(1, 20), 128, BlockCheck::kCrc16).fault,
            BlockFault::kBadCheck);
}

TEST(YmodemHeaderTest, ParsesWhatSendersWrite) {
  struct Case {
    const char* label;
    std::string field;  // before NUL padding to 128
    std::string name;
    std::optional<std::int64_t> size;
    std::int64_t mtime;
  };
  using namespace std::string_literals;
  // After the name come a decimal length and an octal date, hence the octal literal 015307242313;
  // "12x4" loses the size, and "99" is not octal, so "5 99" keeps size 5 but gives mtime 0.
  const std::vector<Case> cases = {
      {"full, record count in the tail",
       "file.bin\0"s
       "3000 15307242313 100644 0 1 3000\0"s,
       "file.bin", 3000, 015307242313},
      {"name and length",
       "a.txt\0"s
       "17\0"s,
       "a.txt", 17, 0},
      {"name only", "a.txt\0"s, "a.txt", std::nullopt, 0},
      {"bad length",
       "a.txt\0"s
       "12x4 1\0"s,
       "a.txt", std::nullopt, 0},
      {"bad date",
       "a.txt\0"s
       "5 99\0"s,
       "a.txt", 5, 0},
      {"end of batch", ""s, "", std::nullopt, 0},
      {"no NUL at all", std::string(128, 'n'), std::string(128, 'n'), std::nullopt, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data(c.field.begin(), c.field.end());
    data.resize(128, 0);
    // The full case also puts a nonzero byte in the last of the 128, past the NUL that ends the
    // fields; it must not change what is parsed.
    if (c.label == std::string("full, record count in the tail")) data[127] = 0x18;
    const YmodemFileInfo info = ParseFileHeader(data);
    EXPECT_EQ(info.name, c.name) << c.label;
    EXPECT_EQ(info.size, c.size) << c.label;
    EXPECT_EQ(info.mtime, c.mtime) << c.label;
  }
}

TEST(YmodemHeaderTest, EncodesAndReadsBack) {
  const YmodemFileInfo info{"bbs.qwk", 123456, 0x5F000000};
  const auto data = EncodeFileHeader(info, 2, 200000);
  ASSERT_EQ(data.size(), 128u);
  const std::string text(data.begin(), data.begin() + 40);
  EXPECT_EQ(text.substr(0, 8), std::string("bbs.qwk\0", 8));
  // 0x5F000000 is 95 × 8^8, and 95 is 137 in octal, so the date is 137 and eight zeros; the 31
  // characters end inside the last number, so only its leading 2 is compared.
  EXPECT_EQ(text.substr(8, 31), "123456 13700000000 100644 0 2 2");
  const YmodemFileInfo back = ParseFileHeader(data);
  EXPECT_EQ(back.name, info.name);
  EXPECT_EQ(back.size, info.size);
  EXPECT_EQ(back.mtime, info.mtime);
  // A name too long for 128 bytes makes a 1K block 0.
  EXPECT_EQ(EncodeFileHeader({std::string(150, 'x'), 1, 0}, 1, 1).size(), 1024u);
  EXPECT_EQ(EncodeEndOfBatch(), std::vector<std::uint8_t>(128, 0));
}

TEST(YmodemHeaderTest, ReceivedNamesStayInTheDirectory) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"BBS.REP", "BBS.REP"},
      {"dir/sub/file.txt", "file.txt"},
      {"/etc/passwd", "passwd"},
      {"../../up.txt", "up.txt"},
      {"C:\\DOOR\\BBS.REP", "BBS.REP"},
      {"C:BBS.REP", "BBS.REP"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"dir/", std::nullopt},
  };
  // Only the last component is kept, with '/', '\' and a drive colon each ending one; an empty
  // last part, "." or ".." gives no name.
  for (const auto& [sent, stored] : cases) EXPECT_EQ(SafeReceiveName(sent), stored) << sent;
}

}  // namespace
}  // namespace ostrel::xmodem

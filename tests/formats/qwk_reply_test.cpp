// Walking the replies of a .MSG file: a good file, damaged ones, and random
// bytes that must never hang the walk.
#include "formats/qwk_reply.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

class QwkReplyTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    std::string path = dir_ / "OSTREL.MSG";
    EXPECT_EQ(WriteWholeFile(path, bytes), 0);
    return path;
  }

  test::TempDir dir_;
};

// A reply header as an offline reader writes it: '*' status, conference as
// a 16-bit number at 123-124, the block count as given.
std::string ReplyHeader(std::string_view to, std::string_view subject, std::string_view count,
                        std::uint8_t conf) {
  QwkHeaderFields f;
  f.to = to;
  f.from = "Jane Caller";
  f.subject = subject;
  f.date = "03-14-93";
  f.time = "21:07";
  f.reply_to = 17;
  f.conference = conf;
  QwkHeader h = QwkHeader::Compose(f);
  h.bytes[0] = '*';
  for (std::size_t i = 0; i < 6; ++i) h.bytes[116 + i] = i < count.size() ? count[i] : ' ';
  h.bytes[124] = 0x01;
  return std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size());
}

std::string TextBlock(char fill) { return std::string(kQwkBlockSize, fill); }

const std::string kBlockOne = std::string(kQwkBlockSize, 'P');

// Block 1, a reply with one text block, a reply without text.
std::string TwoReplies() {
  return kBlockOne + ReplyHeader("Sysop", "Hello", "2", 3) + TextBlock('a') +
         ReplyHeader("ostrel", "ADD 5", "1", 5);
}

TEST_F(QwkReplyTest, WalksTwoReplies) {
  QwkReplyReader reader;
  // A trailing partial block is ignored.
  ASSERT_EQ(reader.TryOpen(Write(TwoReplies() + std::string(50, 'x'))), 0);
  EXPECT_EQ(reader.BlockTotal(), 4);

  QwkReply reply;
  ASSERT_EQ(reader.Next(reply), QwkReplyStatus::kReply);
  EXPECT_EQ(reply.header_block, 2);
  EXPECT_TRUE(reply.header.IsPrivate());
  EXPECT_EQ(reply.header.To(), "SYSOP");
  EXPECT_EQ(reply.header.Subject(), "Hello");
  EXPECT_EQ(reply.header.RefNumber(), 17);
  EXPECT_EQ(reply.header.ConfNumber(), 3);
  EXPECT_EQ(reply.text, std::vector<std::uint8_t>(kQwkBlockSize, 'a'));

  ASSERT_EQ(reader.Next(reply), QwkReplyStatus::kReply);
  EXPECT_EQ(reply.header_block, 4);
  EXPECT_EQ(reply.header.To(), "OSTREL");
  EXPECT_EQ(reply.header.ConfNumber(), 5);
  EXPECT_TRUE(reply.text.empty());

  EXPECT_EQ(reader.Next(reply), QwkReplyStatus::kEnd);
  EXPECT_EQ(reader.Next(reply), QwkReplyStatus::kEnd);
}

TEST_F(QwkReplyTest, FilesWithoutReplies) {
  for (const std::string& bytes : {std::string(), kBlockOne, kBlockOne + "short"}) {
    QwkReplyReader reader;
    ASSERT_EQ(reader.TryOpen(Write(bytes)), 0);
    QwkReply reply;
    EXPECT_EQ(reader.Next(reply), QwkReplyStatus::kEnd) << bytes.size() << " bytes";
  }
}

TEST_F(QwkReplyTest, MissingFile) {
  QwkReplyReader reader;
  EXPECT_EQ(reader.TryOpen(dir_ / "NOPE.MSG"), kDosFileNotFound);
  EXPECT_THROW(reader.Open(dir_ / "NOPE.MSG"), RunTimeError);
}

TEST_F(QwkReplyTest, DamagedSecondReplyStopsTheWalkAfterTheFirst) {
  struct Case {
    std::string count;
    int text_blocks;  // present after the damaged header
    QwkReplyStatus status;
  };
  const Case cases[] = {
      {"0", 0, QwkReplyStatus::kBadBlockCount},
      {"abc", 2, QwkReplyStatus::kBadBlockCount},
      {"", 1, QwkReplyStatus::kBadBlockCount},
      {"4", 1, QwkReplyStatus::kTextPastEnd},  // needs one block more than there is
      {"999999", 5, QwkReplyStatus::kTextPastEnd},
  };
  for (const Case& c : cases) {
    std::string bytes = kBlockOne + ReplyHeader("Sysop", "Good", "2", 1) + TextBlock('a') +
                        ReplyHeader("Sysop", "Bad", c.count, 1);
    for (int i = 0; i < c.text_blocks; ++i) bytes += TextBlock('b');
    // A good-looking reply after the damage is not reached.
    bytes += ReplyHeader("Sysop", "After", "1", 1);

    QwkReplyReader reader;
    ASSERT_EQ(reader.TryOpen(Write(bytes)), 0);
    QwkReply reply;
    ASSERT_EQ(reader.Next(reply), QwkReplyStatus::kReply) << c.count;
    EXPECT_EQ(reply.header.Subject(), "Good");
    EXPECT_EQ(reader.Next(reply), c.status) << c.count;
    EXPECT_EQ(reply.header_block, 4) << c.count;
    EXPECT_EQ(reply.header.Subject(), "Bad");
    EXPECT_TRUE(reply.text.empty());
    EXPECT_EQ(reader.Next(reply), c.status) << c.count;  // stays stopped
  }
}

TEST_F(QwkReplyTest, RandomBytesAlwaysEndTheWalk) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(std::uniform_int_distribution<int>(0, 12 * 128)(rng), '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    // Plausible block counts in every block so that many walks go deep.
    for (std::size_t at = 116; at + 6 <= bytes.size(); at += 128) {
      std::string count = std::to_string(rng() % 4);
      bytes.replace(at, 6, count + std::string(6 - count.size(), ' '));
    }
    QwkReplyReader reader;
    ASSERT_EQ(reader.TryOpen(Write(bytes)), 0);
    QwkReply reply;
    int steps = 0;
    while (reader.Next(reply) == QwkReplyStatus::kReply) {
      ASSERT_LE(++steps, reader.BlockTotal()) << "round " << round;
      ASSERT_EQ(reply.text.size() % kQwkBlockSize, 0u);
    }
  }
}

}  // namespace
}  // namespace ostrel

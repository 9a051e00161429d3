// The 128-byte message header: every byte as written, and the fields as a
// reply header is read.
#include "formats/qwk_header.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ostrel {
namespace {

// This gives the header bytes as a string, so fields can be checked with substr at their offsets.
std::string Text(const QwkHeader& h) {
  return std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size());
}

// Compares byte by byte so that a failure names the offset.
void ExpectBytes(const QwkHeader& h, const std::string& expected) {
  // The assert stops the test before the loop if the expected text is not exactly one header long.
  ASSERT_EQ(expected.size(), QwkHeader::kSize);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(h.bytes[i], static_cast<std::uint8_t>(expected[i])) << "offset " << i;
  }
}

QwkHeaderFields SampleFields() {
  QwkHeaderFields f;
  f.is_private = true;
  f.msg_number = 1234;
  f.date = "03-14-93";
  f.time = "21:07";
  f.to = "Joe Caller";
  f.from = "Sysop Name";
  f.subject = "Re: Hello there";
  f.reply_to = 1200;
  f.block_count = 3;
  f.conference = 7;
  return f;
}

TEST(QwkHeaderTest, ComposesEveryFieldAtItsOffset) {
  // The field widths add up to 128: 1+7+8+5+25+25+25+12+8+6+1+1+1+3. Text fields are
  // left-justified and padded with spaces. A private message gets '+' in byte 0, and the
  // conference is one byte at 123.
  std::string expected = std::string("+") +  // 0 Status
                         "1234   " +         // 1 MsgNumber
                         "03-14-93" +        // 8 Date
                         "21:07" +           // 16 Time
                         "JOE CALLER               " +  // 21 To
                         "SYSOP NAME               " +  // 46 From
                         "Re: Hello there          " +  // 71 Subject
                         "            " +               // 96 Password
                         "1200    " +                   // 108 RefNumber
                         "3     " +                     // 116 BlockCount
                         "\xE1" +                       // 122 ActiveFlag
                         "\x07" +                       // 123 ConfNumber
                         std::string(1, '\0') +         // 124 high byte of a 16-bit reader
                         "   ";                         // 125
  ExpectBytes(QwkHeader::Compose(SampleFields()), expected);
}

// A public message gets a blank status. A reply number of 0 leaves the 8-byte field all spaces
// rather than "0". The number 65535 uses five of the seven places, and conference 200 still fits
// in byte 123 with 124 left zero.
TEST(QwkHeaderTest, PublicMessageWithoutReplyAndWithoutText) {
  QwkHeaderFields f = SampleFields();
  f.is_private = false;
  f.reply_to = 0;
  f.block_count = 1;
  f.msg_number = 65535;
  f.conference = 200;
  QwkHeader h = QwkHeader::Compose(f);
  EXPECT_EQ(h.bytes[0], ' ');
  EXPECT_EQ(Text(h).substr(1, 7), "65535  ");
  EXPECT_EQ(Text(h).substr(108, 8), "        ");
  EXPECT_EQ(Text(h).substr(116, 6), "1     ");
  EXPECT_EQ(h.bytes[123], 200);
  EXPECT_EQ(h.bytes[124], 0x00);
}

// To and From are upper-cased and Subject keeps its case. Each is cut at 25 characters or padded
// to 25 with spaces.
TEST(QwkHeaderTest, NamesAreCutOrPaddedToTwentyFiveCharacters) {
  struct Case {
    std::string text;
    std::string upper;  // To and From
    std::string kept;   // Subject
  };
  const std::string k25 = "abcdefghijklmnopqrstuvwxy";
  const Case cases[] = {
      {k25, "ABCDEFGHIJKLMNOPQRSTUVWXY", k25},
      {k25 + "z", "ABCDEFGHIJKLMNOPQRSTUVWXY", k25},
      {k25 + "zzzzzzzzzz", "ABCDEFGHIJKLMNOPQRSTUVWXY", k25},
      {"All", "ALL                      ", "All                      "},
      {"", "                         ", "                         "},
  };
  for (const Case& c : cases) {
    QwkHeaderFields f = SampleFields();
    f.to = c.text;
    f.from = c.text;
    f.subject = c.text;
    std::string text = Text(QwkHeader::Compose(f));
    EXPECT_EQ(text.substr(21, 25), c.upper) << c.text;
    EXPECT_EQ(text.substr(46, 25), c.upper) << c.text;
    EXPECT_EQ(text.substr(71, 25), c.kept) << c.text;
    // The password field after Subject stays blank, which shows that over-long text is cut rather
    // than spilled.
    EXPECT_EQ(text.substr(96, 12), "            ");  // the neighbours stay intact
  }
}

TEST(QwkHeaderTest, UpperCasesOnlyPlainLetters) {
  QwkHeaderFields f = SampleFields();
  // Only a-z are upper-cased, and bytes 0x81 and 0x94 pass through as they are.
  f.to = "j\x81rgen m\x94ller";  // CP437 u- and o-umlaut stay as they are
  EXPECT_EQ(Text(QwkHeader::Compose(f)).substr(21, 13), "J\x81RGEN M\x94LLER");
}

TEST(QwkHeaderTest, ShortDateAndTimeArePaddedNeverZeroFilled) {
  QwkHeaderFields f = SampleFields();
  f.date = "";
  f.time = "9:5";
  std::string text = Text(QwkHeader::Compose(f));
  // An empty date becomes eight spaces, and "9:5" is padded on the right to "9:5  " rather than
  // turned into "09:05".
  EXPECT_EQ(text.substr(8, 8), "        ");
  EXPECT_EQ(text.substr(16, 5), "9:5  ");
}

TEST(QwkHeaderTest, BlockCountBeyondSixDigitsIsRefused) {
  QwkHeaderFields f = SampleFields();
  f.block_count = 999999;
  EXPECT_EQ(Text(QwkHeader::Compose(f)).substr(116, 6), "999999");
  // 1000000 needs seven digits in a six-character field, so Compose throws out_of_range instead of
  // cutting digits.
  f.block_count = 1000000;
  EXPECT_THROW((void)QwkHeader::Compose(f), std::out_of_range);
}

TEST(QwkHeaderTest, ReadsBackWhatItWrote) {
  QwkHeader h = QwkHeader::Compose(SampleFields());
  EXPECT_TRUE(h.IsPrivate());
  // The names read back upper-cased because Compose stored them that way, with the padding
  // trimmed.
  EXPECT_EQ(h.To(), "JOE CALLER");
  EXPECT_EQ(h.From(), "SYSOP NAME");
  EXPECT_EQ(h.Subject(), "Re: Hello there");
  EXPECT_EQ(h.Date(), "03-14-93");
  EXPECT_EQ(h.Time(), "21:07");
  EXPECT_EQ(h.RefNumber(), 1200);
  EXPECT_EQ(h.BlockCount(), 3u);
  EXPECT_EQ(h.ConfNumber(), 7);
}

// A header as an offline reader writes it into a reply.
QwkHeader ReaderHeader(char status, std::string_view ref, std::string_view count) {
  // The header starts from a composed one and then gets the reader's raw status byte, the 8-byte
  // reference field at 108 and the 6-byte count field at 116. Callers pass full-width strings so
  // that no composed digits are left over.
  QwkHeader h = QwkHeader::Compose(SampleFields());
  h.bytes[0] = static_cast<std::uint8_t>(status);
  std::copy(ref.begin(), ref.end(), h.bytes.begin() + 108);
  std::copy(count.begin(), count.end(), h.bytes.begin() + 116);
  return h;
}

// Only '*' and '+' count as private.
TEST(QwkHeaderTest, ReplyStatusMarksPrivate) {
  EXPECT_TRUE(ReaderHeader('*', "        ", "1     ").IsPrivate());
  EXPECT_TRUE(ReaderHeader('+', "        ", "1     ").IsPrivate());
  EXPECT_FALSE(ReaderHeader(' ', "        ", "1     ").IsPrivate());
  EXPECT_FALSE(ReaderHeader('-', "        ", "1     ").IsPrivate());
}

TEST(QwkHeaderTest, ReadsBlockCountAndRefNumberAsDecimal) {
  struct Case {
    std::string_view count;
    std::uint32_t blocks;
  };
  // Surrounding blanks, tabs, CRs and trailing NULs are skipped and leading zeros are accepted. A
  // sign, an inner blank or a non-digit gives 0, and so does a count of zero.
  const Case counts[] = {
      {"1     ", 1},       {"  12  ", 12},       {"000003", 3},
      {std::string_view("12\0\0\0\0", 6), 12},  // zero-padded by a reader
      {"\t7\r   ", 7},      {"abc   ", 0},        {"      ", 0},
      {"1 2   ", 0},       {"-1    ", 0},        {"+1    ", 0},
      {"0     ", 0},
  };
  for (const Case& c : counts) {
    EXPECT_EQ(ReaderHeader(' ', "        ", c.count).BlockCount(), c.blocks) << c.count;
  }

  struct RefCase {
    std::string_view ref;
    std::uint16_t number;
  };
  // 99999999 reads as 0 instead of wrapping, which would give 99999999 - 1525*65536 = 57599.
  const RefCase refs[] = {
      {"        ", 0}, {"42      ", 42}, {"   42   ", 42}, {"65535   ", 65535},
      {"65536   ", 0}, {"99999999", 0},  {"x       ", 0},
  };
  for (const RefCase& c : refs) {
    EXPECT_EQ(ReaderHeader(' ', c.ref, "1     ").RefNumber(), c.number) << c.ref;
  }
}

TEST(QwkHeaderTest, ConferenceIsByte123Alone) {
  QwkHeader h = QwkHeader::Compose(SampleFields());
  h.bytes[123] = 0x07;
  // 263 is 0x0107. Only byte 123 is read, so the result is 7.
  h.bytes[124] = 0x01;  // a reader's 16-bit conference 263
  EXPECT_EQ(h.ConfNumber(), 7);
}

TEST(QwkHeaderTest, TrimsOnlyTrailingSpacesOfNames) {
  QwkHeader h = QwkHeader::Compose(SampleFields());
  std::string to = "  ostrel                 ";
  std::copy(to.begin(), to.end(), h.bytes.begin() + 21);
  // Only trailing spaces are trimmed; the leading ones are kept.
  EXPECT_EQ(h.To(), "  ostrel");
}

}  // namespace
}  // namespace ostrel

// CP437 codes against their Unicode characters, both ways.
#include "platform/cp437.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The cases cover the control range shown as symbols, ASCII, the accented letters, box drawing and
// the two ends, 0x00 as a blank and 0xFF as a no-break space.
TEST(Cp437Test, ShowsEachCodeAsThePcScreenDoes) {
  struct Case {
    std::uint8_t code;
    char32_t ch;
  };
  const Case cases[] = {
      {0x00, U' '},   {0x01, U'☺'},   {0x03, U'♥'},   {0x07, U'•'}, {0x0D, U'♪'},
      {0x1A, U'→'},   {0x1B, U'←'},   {0x41, U'A'},   {0x7E, U'~'}, {0x7F, U'⌂'},
      {0x80, U'Ç'},   {0x9E, U'₧'},   {0xB0, U'░'},   {0xB3, U'│'}, {0xBA, U'║'},
      {0xC4, U'─'},   {0xC9, U'╔'},   {0xCD, U'═'},   {0xDB, U'█'}, {0xE1, U'ß'},
      {0xE3, U'π'},   {0xF8, U'°'},   {0xFE, U'■'},   {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.code), c.ch) << "code " << int(c.code);
  }
}

TEST(Cp437Test, EveryCodeComesBackFromItsCharacter) {
  // The loop starts at 1 because code 0 shows as a space, and a space maps back to 0x20 as checked
  // below, so 0 cannot come back as itself.
  for (int code = 1; code < 256; ++code) {
    auto byte = static_cast<std::uint8_t>(code);
    std::optional<std::uint8_t> back = UnicodeToCp437(Cp437ToUnicode(byte));
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, code);
  }
  // ASCII, controls included, is itself; characters the PC lacks have no code.
  EXPECT_EQ(UnicodeToCp437(U'\r'), 0x0D);
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
  EXPECT_EQ(UnicodeToCp437(U'é'), 0x82);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'中'), std::nullopt);
  // 0x110000 lies past the last Unicode code point.
  EXPECT_EQ(UnicodeToCp437(0x110000), std::nullopt);
}

TEST(Cp437Test, TextBecomesUtf8) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB Hi \x01"), "╔═╗ Hi ☺");
  std::string out;
  AppendUtf8(out, U'😀');
  // Each value that is not a character appends U+FFFD, the replacement character.
  AppendUtf8(out, 0xD800);    // a lone surrogate is no character
  AppendUtf8(out, 0x110000);  // beyond Unicode
  EXPECT_EQ(out, "😀\uFFFD\uFFFD");
}

}  // namespace
}  // namespace ostrel

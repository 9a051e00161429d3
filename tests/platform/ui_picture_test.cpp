// Picture mask characters: what each position accepts and stores.
#include "platform/ui_picture.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

struct PictureCase {
  char picture;
  std::uint8_t typed;
  std::optional<std::uint8_t> previous;
  std::optional<std::uint8_t> stored;
};

TEST(PictureTest, EachPictureCharacter) {
  const PictureCase cases[] = {
      // "!" forces letters to upper case, takes anything else as it is.
      {'!', 'a', std::nullopt, 'A'},
      {'!', 'z', 'q', 'Z'},
      {'!', 'Q', std::nullopt, 'Q'},
      {'!', '\\', std::nullopt, '\\'},
      {'!', ':', 'c', ':'},
      {'!', 0x84, std::nullopt, 0x84},  // a CP437 letter has no upper case here
      // "X" takes anything unchanged.
      {'X', 'a', ' ', 'a'},
      {'X', 'A', std::nullopt, 'A'},
      {'X', '*', std::nullopt, '*'},
      // "x": upper case only directly after a blank or a hyphen.
      {'x', 'j', ' ', 'J'},
      {'x', 'j', '-', 'J'},
      {'x', 'j', 'o', 'j'},
      {'x', 'j', '.', 'j'},
      {'x', 'j', std::nullopt, 'j'},
      {'x', 'J', 'o', 'J'},  // never forced down
      {'x', '1', ' ', '1'},
      // "9": digits only.
      {'9', '0', std::nullopt, '0'},
      {'9', '9', '1', '9'},
      {'9', 'a', std::nullopt, std::nullopt},
      {'9', '-', std::nullopt, std::nullopt},
      {'9', ' ', std::nullopt, std::nullopt},
      // A literal takes nothing.
      {'-', '1', std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "picture '" << c.picture << "' typed " << int(c.typed));
    EXPECT_EQ(ApplyPicture(c.picture, c.typed, c.previous), c.stored);
  }
}

TEST(PictureTest, InputCountSkipsLiterals) {
  EXPECT_EQ(PictureInputCount("!!!!!!!!"), 8);
  EXPECT_EQ(PictureInputCount(std::string(40, 'X')), 40);
  EXPECT_EQ(PictureInputCount("99999"), 5);
  EXPECT_EQ(PictureInputCount("99-99"), 4);
  EXPECT_EQ(PictureInputCount(""), 0);
  EXPECT_TRUE(IsPictureInput('x'));
  EXPECT_FALSE(IsPictureInput('m'));
}

}  // namespace
}  // namespace ostrel

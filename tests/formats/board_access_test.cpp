// The board access rule and the file-area rule.
#include "formats/board_access.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/board.hpp"
#include "formats/files_ra.hpp"

namespace ostrel {
namespace {

TEST(FlagSetsTest, TextsAndBytes) {
  struct Case {
    const char* text;
    std::uint8_t byte;
  };
  // Character i of the text sets bit i, so "X-X" is 0x05 and "XX" is 0x03; a short text leaves the
  // upper bits clear, and a lowercase x sets nothing.
  const std::vector<Case> cases = {
      {"--------", 0x00}, {"X-------", 0x01}, {"-------X", 0x80},
      {"XXXXXXXX", 0xFF}, {"X-X-----", 0x05}, {"XX", 0x03},
      {"", 0x00},         {"xX------", 0x02},  // only "X" sets a flag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FlagByteFromText(c.text), c.byte);
  }
  // Bit 0 is the first character and bit 7 the last, giving eight characters.
  EXPECT_EQ(FlagTextOfByte(0x81), "X------X");
  // Each text becomes the byte at its own position, in order.
  EXPECT_EQ(FlagBytesFromTexts({"X-------", "--------", "-X------", "-------X"}),
            (FlagBytes{0x01, 0x00, 0x02, 0x80}));
  // Flags the requirement does not name never matter.
  EXPECT_TRUE(FlagsSatisfied({0x01, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}));
  // The first set is the requirement: it asks for bit 0x80 of set four, and 0x7F lacks it.
  EXPECT_FALSE(FlagsSatisfied({0, 0, 0, 0x80}, {0xFF, 0xFF, 0xFF, 0x7F}));
  // An all-clear requirement is met by any flags.
  EXPECT_TRUE(FlagsSatisfied({0, 0, 0, 0}, {0, 0, 0, 0}));
}

// Board: read level 10, sysop level 100; read flag A1, write flag B2, sysop
// flag C3.
BoardEntry Board() {
  BoardEntry b;
  b.name = "Board";
  b.read_security = 10;
  // At 50, the write level would refuse the levels 9 and 10 callers below if it counted, yet level
  // 10 still gets write access.
  b.write_security = 50;  // never part of the rule
  b.sysop_security = 100;
  b.read_flags = {0x01, 0, 0, 0};
  b.write_flags = {0, 0x02, 0, 0};
  b.sysop_flags = {0, 0, 0x04, 0};
  return b;
}

TEST(CheckBoardAccessTest, RuleCases) {
  struct Case {
    const char* what;
    std::uint16_t level;
    std::array<std::string_view, 4> flags;
    bool may_read;
    bool may_write;
  };
  // In these cases a level of 100 or more gives write access and read access only with the C3
  // sysop flag; below that, a level under 10 gets nothing, and otherwise read follows flag A1 and
  // write follows flag B2.
  const std::vector<Case> cases = {
      {"sysop with sysop flags", 100, {"", "", "--X", ""}, true, true},
      {"sysop lacking a sysop flag", 65535, {"XXXXXXXX", "XXXXXXXX", "XX-XXXXX", ""}, false, true},
      {"below read level, every flag", 9, {"XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX"},
       false, false},
      {"below read level, level 0", 0, {"", "", "", ""}, false, false},
      {"read level, read flag missing", 10, {"-", "-X", "", ""}, false, true},
      {"read and write flags", 10, {"X", "-X", "", ""}, true, true},
      {"read flag, write flag missing", 99, {"X-------", "X-------", "", ""}, true, false},
      {"no flags at all", 50, {"", "", "", ""}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BoardAccessResult r =
        CheckBoardAccess(Board(), CallerAccess::FromTexts(c.level, c.flags));
    EXPECT_EQ(r.MayRead, c.may_read);
    EXPECT_EQ(r.MayWrite, c.may_write);
  }
}

TEST(CheckBoardAccessTest, AnUndefinedBoardIsOpenToEveryoneThroughTheSysopRule) {
  // An empty entry has sysop level 0 and no flag requirements, so a level-0 caller with no flags
  // reaches the sysop rule and both rights hold.
  EXPECT_EQ(CheckBoardAccess(BoardEntry{}, CallerAccess{}), (BoardAccessResult{true, true}));
}

TEST(CheckBoardAccessTest, TableLookupAndBoardsOutsideTheRange) {
  BoardTable table;
  table[7] = Board();
  const CallerAccess caller{10, {0x01, 0x02, 0, 0}};
  EXPECT_EQ(CheckBoardAccess(table, 7, caller), (BoardAccessResult{true, true}));
  // Board 8 was never set, so it is an empty entry and open like the board above.
  EXPECT_EQ(CheckBoardAccess(table, 8, caller), (BoardAccessResult{true, true}));
  // Board numbers 0, 201 and negatives refuse both rights.
  for (int bad : {0, 201, -3}) {
    EXPECT_EQ(CheckBoardAccess(table, bad, caller), (BoardAccessResult{false, false})) << bad;
  }
}

TEST(FileAreaAccessTest, NameLevelAndFlags) {
  FilesRecord area;
  area.SetAreaName("Uploads");
  area.SetAreaSecurity(20);
  area.SetAreaFlags({0, 0, 0, 0x10});

  EXPECT_TRUE(MaySeeFileArea(area, {20, {0, 0, 0, 0x10}}));
  EXPECT_TRUE(MaySeeFileArea(area, {65535, {0xFF, 0xFF, 0xFF, 0xFF}}));
  EXPECT_FALSE(MaySeeFileArea(area, {19, {0xFF, 0xFF, 0xFF, 0xFF}}));
  // Flag sets are checked by position: 0x10 held in the first three sets does not meet the
  // requirement in the fourth.
  EXPECT_FALSE(MaySeeFileArea(area, {20, {0x10, 0x10, 0x10, 0x00}}));

  area.SetAreaName("");
  // An area with an empty name is hidden even at the highest level with every flag.
  EXPECT_FALSE(MaySeeFileArea(area, {65535, {0xFF, 0xFF, 0xFF, 0xFF}}));
}

}  // namespace
}  // namespace ostrel

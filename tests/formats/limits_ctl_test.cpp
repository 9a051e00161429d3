// LIMITS.CTL: the caller's line, ratio limits and the daily limit by speed.
#include "formats/limits_ctl.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_error.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

// The LimitsLine is built straight from the text's words, without looking for a level in a file.
LimitsLine Line(std::string_view text) { return LimitsLine{SplitLimitsWords(text)}; }

// Leading, trailing and repeated spaces produce no empty words, so a line of only spaces has no
// words at all.
TEST(LimitsCtlTest, SplitsWordsAtRunsOfSpaces) {
  EXPECT_EQ(SplitLimitsWords("  10   60 100 "), (std::vector<std::string>{"10", "60", "100"}));
  EXPECT_TRUE(SplitLimitsWords("    ").empty());
}

// A speed of 0 and 2400 both pick word 5, 300 picks word 3, 1200 word 4, 4800 word 6 and 9600 word
// 7. Any other speed has no limit. A line too short for its speed's word falls back to its last
// word, but only once it reaches word 3. A word that overflows 32 bits gives the largest 32-bit
// value.
TEST(LimitsCtlTest, DailyLimitBySpeed) {
  struct Case {
    const char* line;
    std::uint32_t baud;
    // nullopt means the line sets no daily limit for this speed.
    std::optional<std::uint32_t> limit;
  };
  // Word n holds n * 100 so that the chosen word shows.
  const char* full = "10 200 300 400 500 600 700";
  const std::vector<Case> cases = {
      {full, 0, 500},    {full, 300, 300},  {full, 1200, 400},  {full, 2400, 500},
      {full, 4800, 600}, {full, 9600, 700}, {full, 19200, std::nullopt},
      {full, 14400, std::nullopt}, {full, 2401, std::nullopt},
      {"10 200 300 400", 2400, 400},  // a caller at 2400 bps held to word 4
      {"10 200 300 400", 9600, 400},
      {"10 200 300", 1200, 300},
      {"10 200", 0, std::nullopt},  // none of the listed words
      {"10 200", 300, std::nullopt},
      {"10 200 300 lots", 1200, 0},  // a limit word that is not a number is 0
      {"10 200 99999999999999999999", 300, 4294967295u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.baud));
    EXPECT_EQ(Line(c.line).DailyLimit(c.baud), c.limit);
  }
}

// The file ratio is word 8 and the kilobyte ratio is word 9. They are read only from lines of
// exactly 8 or 9 words; a line of 7 or 10 words gives 0 for both. A word that is not a number also
// gives 0. The cases show that "3." and ".5" are accepted and "1e3" is not.
TEST(LimitsCtlTest, RatioWordsDependOnTheNumberOfWords) {
  struct Case {
    const char* line;
    double file_ratio;
    double kb_ratio;
  };
  const std::vector<Case> cases = {
      {"10 1 2 3 4 5 6 10 20", 10, 20},
      {"10 1 2 3 4 5 6 10", 10, 0},
      {"10 1 2 3 4 5 6 10 20 30", 0, 0},  // ten words: neither
      {"10 1 2 3 4 5 6", 0, 0},
      {"10 1 2 3 4 5 6 2.5 0.75", 2.5, 0.75},
      {"10 1 2 3 4 5 6 none 3.", 0, 3},  // not a number = no limit
      {"10 1 2 3 4 5 6 1e3 .5", 0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_DOUBLE_EQ(Line(c.line).FileRatioLimit(), c.file_ratio);
    EXPECT_DOUBLE_EQ(Line(c.line).KilobyteRatioLimit(), c.kb_ratio);
  }
}

// An optional sign and digits with at most one dot are accepted. Suffixes, exponents, hex and the
// names inf and nan are refused.
TEST(LimitsCtlTest, NumbersWithAnOptionalFraction) {
  EXPECT_EQ(LimitsNumber("12"), 12.0);
  EXPECT_EQ(LimitsNumber("-1.5"), -1.5);
  EXPECT_EQ(LimitsNumber("+3"), 3.0);
  for (const char* bad : {"", ".", "-", "1.2.3", "12k", "inf", "nan", "0x10"}) {
    EXPECT_FALSE(LimitsNumber(bad).has_value()) << bad;
  }
}

// Comment lines and blank lines are passed over. The level is compared as a number, so "010"
// matches 10, and the first matching line wins over the later "10 99 999". Lines ending in LF
// only, and a last line with no ending, are read too.
TEST(LimitsCtlTest, FindsTheFirstLineOfTheCallersLevel) {
  const std::string text =
      "; comment line\r\n"
      "\r\n"
      "5 30 50\r\n"
      "010 60 100 200\r\n"
      "10 99 999\r\n"
      "65535 1 2\n"
      "20 60 100";
  auto line = FindLimitsLine(text, 10);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->words, (std::vector<std::string>{"010", "60", "100", "200"}));
  EXPECT_EQ(FindLimitsLine(text, 20)->words.size(), 3u);  // last line without line end
  EXPECT_EQ(FindLimitsLine(text, 65535)->words[1], "1");
  EXPECT_FALSE(FindLimitsLine(text, 0).has_value());  // "; comment" is not level 0
  EXPECT_FALSE(FindLimitsLine(text, 15).has_value());
  EXPECT_FALSE(FindLimitsLine("", 10).has_value());
}

// Level 11 has no line, yet the result is still 0, and the optional that held level 10's line is
// cleared. A missing file gives its DOS number. For 2400 bps the four-word line falls back to its
// last word, 200.
TEST(LimitsCtlTest, ReadsTheFile) {
  test::TempDir dir;
  std::optional<LimitsLine> line;
  ASSERT_EQ(ReadLimitsLine(dir.Write("LIMITS.CTL", "10 60 100 200\r\n"), 10, line), 0);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->DailyLimit(2400), 200u);
  ASSERT_EQ(ReadLimitsLine(dir / "LIMITS.CTL", 11, line), 0);
  EXPECT_FALSE(line.has_value());
  EXPECT_EQ(ReadLimitsLine(dir / "none", 10, line), kDosFileNotFound);
}

}  // namespace
}  // namespace ostrel

// LIMITS.CTL, the board's download limits per security level.
//
// A text file; each line holds words separated by spaces:
//
//   WORD  CONTENT
//      1  security level the line is for
//      2  (not read by the door)
//    3-7  daily download limits in kilobytes for the connection speeds below
//      8  file ratio limit (downloads per upload), only from a line of 8 or 9 words
//      9  kilobyte ratio limit, only from a line of exactly 9 words
//
// Ratio limits are numbers with an optional fraction; a ratio word that is
// not a number counts as 0, which means no ratio limit. A daily limit word
// that is not a whole number counts as 0 too (a limit of 0 kilobytes).
//
// The daily limit word by the caller's speed: the first of the listed words
// that the line has.
//
//   SPEED      WORDS TRIED
//   0 (local)  5, 4, 3
//   300        3
//   1200       4, 3
//   2400       5, 4, 3
//   4800       6, 5, 4, 3
//   9600       7, 6, 5, 4, 3
//   any other  none: no daily limit
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

struct LimitsLine {
  std::vector<std::string> words;

  // Word 8 when the line has 8 or 9 words, else 0 (no limit).
  [[nodiscard]] double FileRatioLimit() const;
  // Word 9 when the line has exactly 9 words, else 0 (no limit).
  [[nodiscard]] double KilobyteRatioLimit() const;
  // The daily limit in kilobytes for a call at `baud`; nothing = no limit.
  [[nodiscard]] std::optional<std::uint32_t> DailyLimit(std::uint32_t baud) const;
};

// The words of one line (runs of spaces separate; none are empty).
[[nodiscard]] std::vector<std::string> SplitLimitsWords(std::string_view line);

// A word read as a number with an optional sign and fraction ("1", "2.5");
// nothing for any other text.
[[nodiscard]] std::optional<double> LimitsNumber(std::string_view word);

// The word numbers (3..7) tried, in order, for the daily limit at `baud`.
[[nodiscard]] std::vector<int> DailyLimitWords(std::uint32_t baud);

// The first line of a LIMITS.CTL text whose first word, read as a whole
// number, equals `security_level`; nothing when no line does.
[[nodiscard]] std::optional<LimitsLine> FindLimitsLine(std::string_view text,
                                                       std::uint16_t security_level);

// Reads LIMITS.CTL at `host_path` and finds the caller's line. Returns the
// DOS number of a failure to read the file ("LIMITS.CTL not found"), 0 =
// done; `line` is empty when no line matched.
[[nodiscard]] std::uint16_t ReadLimitsLine(const std::string& host_path,
                                           std::uint16_t security_level,
                                           std::optional<LimitsLine>& line);

}  // namespace ostrel

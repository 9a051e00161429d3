// LIMITS.CTL searched for the line of one security level, and that line's
// words read as ratios and daily limits.
#include "formats/limits_ctl.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/record_file.hpp"

namespace ostrel {

namespace {

constexpr char kCtrlZ = 0x1A;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole unsigned number filling the word; nothing otherwise.
std::optional<std::uint64_t> WholeNumber(std::string_view word) {
  // Requiring a leading digit turns away empty words, signs and blanks before from_chars runs.
  if (word.empty() || !IsDigit(word.front())) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // On overflow from_chars still stops at the first non-digit, so the loop checks every character:
  // "99999999999999999999999x" fails instead of being treated as the largest value.
  if (ec == std::errc::result_out_of_range) {
    // Only digits, but too many of them: larger than any limit.
    for (char c : word) {
      if (!IsDigit(c)) return std::nullopt;
    }
    return std::numeric_limits<std::uint64_t>::max();
  }
  // The end check turns away trailing characters, so "12a" is no number.
  if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Word n (1-based) of the line, if it has that many.
const std::string* Word(const LimitsLine& line, int n) {
  if (n < 1 || static_cast<std::size_t>(n) > line.words.size()) return nullptr;
  return &line.words[static_cast<std::size_t>(n - 1)];
}

double RatioWord(const LimitsLine& line, int n) {
  const std::string* word = Word(line, n);
  // A ratio word that is missing or holds no number reads as 0.
  if (word == nullptr) return 0;
  return LimitsNumber(*word).value_or(0);
}

}  // namespace

std::vector<std::string> SplitLimitsWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  // Splits on spaces only, so a tab stays inside a word; runs of spaces make no empty words, and "
  // 10  20 " gives "10" and "20".
  while (pos < line.size()) {
    std::size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    words.emplace_back(line.substr(start, end - start));
    pos = end;
  }
  return words;
}

std::optional<double> LimitsNumber(std::string_view word) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  double value = 0;
  int digits = 0;
  // Digits are counted across both parts, so ".5" is 0.5 and "5." is 5, while "-" or "." alone
  // fail. An exponent or any other character leaves i short of the end and fails too.
  for (; i < word.size() && IsDigit(word[i]); ++i, ++digits) value = value * 10 + (word[i] - '0');
  if (i < word.size() && word[i] == '.') {
    double scale = 0.1;
    for (++i; i < word.size() && IsDigit(word[i]); ++i, ++digits, scale /= 10) {
      value += (word[i] - '0') * scale;
    }
  }
  if (digits == 0 || i != word.size()) return std::nullopt;
  return negative ? -value : value;
}

std::vector<int> DailyLimitWords(std::uint32_t baud) {
  // The word numbers to try for a speed, in order; 0 is a local call. A speed not listed gets an
  // empty list, so DailyLimit gives no limit.
  switch (baud) {
    case 0: return {5, 4, 3};
    case 300: return {3};
    case 1200: return {4, 3};
    case 2400: return {5, 4, 3};
    case 4800: return {6, 5, 4, 3};
    case 9600: return {7, 6, 5, 4, 3};
    default: return {};
  }
}

double LimitsLine::FileRatioLimit() const {
  // Only a line of eight or nine words has a file ratio, and only a nine-word line has a kilobyte
  // ratio.
  if (words.size() != 8 && words.size() != 9) return 0;
  return RatioWord(*this, 8);
}

double LimitsLine::KilobyteRatioLimit() const {
  if (words.size() != 9) return 0;
  return RatioWord(*this, 9);
}

std::optional<std::uint32_t> LimitsLine::DailyLimit(std::uint32_t baud) const {
  for (int n : DailyLimitWords(baud)) {
    const std::string* word = Word(*this, n);
    // The first word that exists decides: at 9600 with five words, words 7 and 6 are missing, so
    // word 5 is used. A word that exists but holds no number gives 0 and does not fall through to
    // the next word.
    if (word == nullptr) continue;
    std::uint64_t value = WholeNumber(*word).value_or(0);
    // A larger value, including the overflow maximum from WholeNumber, is capped at 4294967295.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
  }
  return std::nullopt;
}

std::optional<LimitsLine> FindLimitsLine(std::string_view text, std::uint16_t security_level) {
  if (std::size_t eof = text.find(kCtrlZ); eof != std::string_view::npos) {
    text = text.substr(0, eof);
  }
  while (!text.empty()) {
    // Each CR or LF ends a line by itself, so CR LF leaves an empty line between them, which has
    // no words and is skipped.
    std::size_t end = text.find_first_of("\r\n");
    std::vector<std::string> words = SplitLimitsWords(text.substr(0, end));
    if (!words.empty()) {
      // The first line whose first word equals the level wins; a line whose first word is not a
      // whole number never matches.
      auto level = WholeNumber(words.front());
      if (level && *level == security_level) return LimitsLine{std::move(words)};
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::uint16_t ReadLimitsLine(const std::string& host_path, std::uint16_t security_level,
                             std::optional<LimitsLine>& line) {
  // Cleared first, so a failed read leaves no line; a file without the level gives 0 and no line.
  line.reset();
  std::string text;
  if (std::uint16_t err = ReadWholeFile(host_path, text)) return err;
  line = FindLimitsLine(text, security_level);
  return 0;
}

}  // namespace ostrel

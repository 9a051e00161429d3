// Day numbers: a signed 32-bit count of days in the Gregorian calendar, day 0
// = 01-01-1600, up to 876581 = 12-31-3999; -1 stands for an invalid date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

inline constexpr std::int32_t kInvalidDay = -1;
inline constexpr std::int32_t kDay01011980 = 138792;
inline constexpr std::int32_t kLastDay = 876581;

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Day number of a date, or kInvalidDay outside 1600..3999 or for a date that
// does not exist (02-30, month 13 ...).
[[nodiscard]] std::int32_t DayNumber(int year, int month, int day);

// The date of a valid day number; {0,0,0} for kInvalidDay or out of range.
[[nodiscard]] CalendarDate DateOfDay(std::int32_t day);

// The full year of a two-digit year: 80..99 are 1980..1999 and 00..79 are
// 2000..2079. DOS dates begin in 1980, so no two-digit year a board writes
// is earlier; taking every one as 19xx would put a call made in 2026 in
// 1926, and every file since then would be new to the caller.
[[nodiscard]] constexpr int FullYear(int two_digit_year) {
  return two_digit_year >= 80 ? 1900 + two_digit_year : 2000 + two_digit_year;
}

// Converts text by a picture made of "MM", "DD", "YY" or "YYYY" and literal
// characters ("MM-DD-YY", "MMDDYYYY", "mm-dd-yyyy"; case does not matter).
// Two-digit years go through FullYear. Blank or malformed text gives
// kInvalidDay.
[[nodiscard]] std::int32_t DayFromText(std::string_view text, std::string_view picture);

// The reverse: formats a day number by the same kind of picture; an invalid
// day gives the picture with blanks for its digits.
[[nodiscard]] std::string TextFromDay(std::int32_t day, std::string_view picture);

}  // namespace ostrel

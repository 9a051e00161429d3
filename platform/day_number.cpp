// Day numbers of the Gregorian calendar from 01-01-1600 (day 0) to
// 12-31-3999 (day 876581), and their text forms by picture.
//
// The arithmetic counts days from 03-01-0000 in 400-year eras (a year that
// starts in March puts the leap day last), then moves the origin to
// 01-01-1600. Every function checks the range first, so no caller ever sees a
// day number outside 0..876581 other than -1.
#include "platform/day_number.hpp"

#include "platform/ascii_case.hpp"

namespace ostrel {

namespace {

constexpr int kFirstYear = 1600;
constexpr int kLastYear = 3999;

constexpr bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

// Days from 03-01-0000 to the given date; valid for years >= 0.
constexpr std::int64_t DaysFromEpoch(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int year_of_era = y - era * 400;                            // 0..399
  const int month_from_march = (month + 9) % 12;                    // March = 0
  const int day_of_year = (153 * month_from_march + 2) / 5 + day - 1;  // 0..365
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return static_cast<std::int64_t>(era) * 146097 + day_of_era;
}

CalendarDate DateFromEpochDays(std::int64_t days) {
  const std::int64_t era = days / 146097;
  const int day_of_era = static_cast<int>(days - era * 146097);  // 0..146096
  const int year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int month_from_march = (5 * day_of_year + 2) / 153;
  CalendarDate date;
  date.day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  date.month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  date.year = static_cast<int>(era * 400) + year_of_era + (date.month <= 2 ? 1 : 0);
  return date;
}

constexpr std::int64_t kDay0 = DaysFromEpoch(kFirstYear, 1, 1);

// One field of a picture: which letter and how many of it, at which position.
struct PictureField {
  char letter = 0;  // 'm', 'd', 'y', or 0 for a literal character
  std::size_t width = 1;
};

// Splits a picture into runs of the same field letter; any other character
// is a literal of width 1. "YY" and "YYYY" are the only year widths; other
// run lengths of a field letter make the picture unusable.
PictureField FieldAt(std::string_view picture, std::size_t pos) {
  const char c = AsciiLower(picture[pos]);
  if (c != 'm' && c != 'd' && c != 'y') return {};
  std::size_t end = pos;
  while (end < picture.size() && AsciiLower(picture[end]) == c) ++end;
  return {c, end - pos};
}

bool FieldWidthValid(const PictureField& f) {
  if (f.letter == 'y') return f.width == 2 || f.width == 4;
  return f.width == 2;
}

}  // namespace

std::int32_t DayNumber(int year, int month, int day) {
  if (year < kFirstYear || year > kLastYear) return kInvalidDay;
  if (month < 1 || month > 12) return kInvalidDay;
  if (day < 1 || day > DaysInMonth(year, month)) return kInvalidDay;
  return static_cast<std::int32_t>(DaysFromEpoch(year, month, day) - kDay0);
}

CalendarDate DateOfDay(std::int32_t day) {
  if (day < 0 || day > kLastDay) return {};
  return DateFromEpochDays(kDay0 + day);
}

std::int32_t DayFromText(std::string_view text, std::string_view picture) {
  if (text.size() != picture.size()) return kInvalidDay;
  int year = -1;
  int month = -1;
  int day = -1;
  std::size_t pos = 0;
  while (pos < picture.size()) {
    const PictureField field = FieldAt(picture, pos);
    if (field.letter == 0) {
      if (text[pos] != picture[pos]) return kInvalidDay;
      ++pos;
      continue;
    }
    if (!FieldWidthValid(field)) return kInvalidDay;
    int value = 0;
    for (std::size_t i = 0; i < field.width; ++i) {
      const char c = text[pos + i];
      if (c < '0' || c > '9') return kInvalidDay;
      value = value * 10 + (c - '0');
    }
    switch (field.letter) {
      case 'm': month = value; break;
      case 'd': day = value; break;
      default: year = field.width == 2 ? FullYear(value) : value; break;
    }
    pos += field.width;
  }
  if (year < 0 || month < 0 || day < 0) return kInvalidDay;  // the picture lacks a field
  return DayNumber(year, month, day);
}

std::string TextFromDay(std::int32_t day, std::string_view picture) {
  const CalendarDate date = DateOfDay(day);
  const bool valid = date.year != 0;
  std::string out;
  out.reserve(picture.size());
  std::size_t pos = 0;
  while (pos < picture.size()) {
    const PictureField field = FieldAt(picture, pos);
    if (field.letter == 0) {
      out += picture[pos];
      ++pos;
      continue;
    }
    int value = 0;
    switch (field.letter) {
      case 'm': value = date.month; break;
      case 'd': value = date.day; break;
      default: value = date.year; break;
    }
    // Right-most digits of the value, zero-filled to the field's width.
    std::string digits(field.width, ' ');
    if (valid) {
      for (std::size_t i = field.width; i-- > 0;) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
      }
    }
    out += digits;
    pos += field.width;
  }
  return out;
}

}  // namespace ostrel

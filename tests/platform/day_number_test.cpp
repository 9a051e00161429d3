// Day numbers: the calendar's limits, leap years, and text by picture.
#include "platform/day_number.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(DayNumberTest, KnownDaysAndInvalidDates) {
  struct Case {
    int year, month, day;
    std::int32_t expected;
  };
  // Day 0 is 1600-01-01. For example, 1600-03-01 is 31 + 29 = 60, and 2000-02-29 is 146097 + 31 +
  // 28 = 146156.
  const Case cases[] = {
      {1600, 1, 1, 0},
      {1600, 2, 29, 59},  // 1600 is a leap year
      {1600, 3, 1, 60},
      {1980, 1, 1, kDay01011980},
      {2000, 1, 1, 146097},  // exactly one 400-year cycle after day 0
      {2000, 2, 29, 146156},
      {3999, 12, 31, kLastDay},
      {1599, 12, 31, kInvalidDay},
      {4000, 1, 1, kInvalidDay},
      {1900, 2, 29, kInvalidDay},  // not a leap year
      {2023, 2, 29, kInvalidDay},
      {2023, 4, 31, kInvalidDay},
      {2023, 13, 1, kInvalidDay},
      {2023, 0, 1, kInvalidDay},
      {2023, 1, 0, kInvalidDay},
      {2023, 1, 32, kInvalidDay},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.year, c.month, c.day), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

// Every day of the range converts to a date and back, and consecutive days
// are consecutive dates.
TEST(DayNumberTest, EveryDayRoundTrips) {
  CalendarDate previous = DateOfDay(0);
  ASSERT_EQ(previous.year, 1600);
  // Every day up to kLastDay must convert to a date and back, and must follow the previous date by
  // one day, a new month or a new year. A gap or a repeat anywhere in the calendar therefore
  // fails.
  for (std::int32_t day = 1; day <= kLastDay; ++day) {
    const CalendarDate date = DateOfDay(day);
    ASSERT_EQ(DayNumber(date.year, date.month, date.day), day);
    const bool next_day = date.year == previous.year && date.month == previous.month &&
                          date.day == previous.day + 1;
    const bool next_month = date.year == previous.year && date.month == previous.month + 1 &&
                            date.day == 1;
    const bool next_year = date.year == previous.year + 1 && date.month == 1 && date.day == 1;
    ASSERT_TRUE(next_day || next_month || next_year) << "day " << day;
    previous = date;
  }
  EXPECT_EQ(previous.year, 3999);
  // Day numbers outside 0..kLastDay give the year of a default CalendarDate.
  const CalendarDate none{};
  EXPECT_EQ(DateOfDay(kInvalidDay).year, none.year);
  EXPECT_EQ(DateOfDay(kLastDay + 1).year, none.year);
}

TEST(DayNumberTest, TextToDay) {
  struct Case {
    const char* text;
    const char* picture;
    std::int32_t expected;
  };
  const std::int32_t y1999 = DayNumber(1999, 12, 31);
  // Two-digit years 00-79 mean 2000-2079 and 80-99 mean 1980-1999. Picture letters match in either
  // case. Separators must match the picture exactly, each field needs all its digits with no
  // blanks, and nothing may follow the last field.
  const Case cases[] = {
      {"01-01-80", "MM-DD-YY", kDay01011980},
      {"12-31-99", "MM-DD-YY", y1999},
      {"01-01-00", "MM-DD-YY", DayNumber(2000, 1, 1)},  // 00..79 are 20xx
      {"12-13-26", "MM-DD-YY", DayNumber(2026, 12, 13)},
      {"12-31-79", "MM-DD-YY", DayNumber(2079, 12, 31)},
      {"01011980", "MMDDYYYY", kDay01011980},
      {"12-31-3999", "mm-dd-yyyy", kLastDay},
      {"01-01-1600", "Mm-dD-yYyY", 0},
      {"02-29-00", "MM-DD-YY", DayNumber(2000, 2, 29)},  // 2000 had a 02-29
      {"02-29-1900", "MM-DD-YYYY", kInvalidDay},        // 1900 had none
      {"02-29-96", "MM-DD-YY", DayNumber(1996, 2, 29)},
      {"02/29/96", "MM-DD-YY", kInvalidDay},  // literals must match
      {"13-01-93", "MM-DD-YY", kInvalidDay},
      {"00-10-93", "MM-DD-YY", kInvalidDay},
      {"01-01-1599", "mm-dd-yyyy", kInvalidDay},
      {"", "MM-DD-YY", kInvalidDay},
      {"        ", "MM-DD-YY", kInvalidDay},
      {" 1-05-93", "MM-DD-YY", kInvalidDay},
      {"1-5-93", "MM-DD-YY", kInvalidDay},
      {"0a-01-93", "MM-DD-YY", kInvalidDay},
      {"01-01-93x", "MM-DD-YY", kInvalidDay},
      {"01-01-9", "MM-DD-YY", kInvalidDay},
      {"01-01", "MM-DD", kInvalidDay},       // no year in the picture
      {"01-01-993", "MM-DD-YYY", kInvalidDay},  // no such year width
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayFromText(c.text, c.picture), c.expected) << '"' << c.text << "\" " << c.picture;
  }
}

TEST(DayNumberTest, DayToText) {
  struct Case {
    std::int32_t day;
    const char* picture;
    const char* expected;
  };
  // An invalid or out-of-range day keeps the picture's separators and blanks every digit position,
  // so the text has the same width as a valid date.
  const Case cases[] = {
      {kDay01011980, "MM-DD-YY", "01-01-80"},
      {kLastDay, "mm-dd-yyyy", "12-31-3999"},
      {0, "MMDDYYYY", "01011600"},
      {DayNumber(2005, 3, 7), "mm-dd-yy", "03-07-05"},
      {kInvalidDay, "mm-dd-yy", "  -  -  "},
      {kLastDay + 1, "mm-dd-yyyy", "  -  -    "},
  };
  for (const Case& c : cases) EXPECT_EQ(TextFromDay(c.day, c.picture), c.expected) << c.day;
}

}  // namespace
}  // namespace ostrel

// The manual clock's calendar arithmetic and the system clock's scaled
// pauses.
#include "platform/clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/day_number.hpp"

namespace ostrel {
namespace {

// Starts half a second before midnight on the last day of 1999, so a 600 ms sleep crosses second,
// minute, hour, day, month and year at once: 50 + 60 = 110 hundredths, which is one second carried
// with 10 hundredths left over.
TEST(ManualClockTest, SleepsMoveTimeAcrossDaysMonthsAndYears) {
  DateTime start;
  start.year = 1999;
  start.month = 12;
  start.day = 31;
  start.hour = 23;
  start.minute = 59;
  start.second = 59;
  start.hundredths = 50;
  ManualClock clock(start);
  DateTime now = clock.Now();
  // Weekdays count from Sunday as 0, the same numbering as tm_wday checked in the system clock
  // test.
  EXPECT_EQ(now.weekday, 5);  // a Friday
  EXPECT_EQ(clock.Today(), DayNumber(1999, 12, 31));

  clock.Sleep(600);
  now = clock.Now();
  EXPECT_EQ(now.year, 2000);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.minute, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.hundredths, 10);
  EXPECT_EQ(now.weekday, 6);
  EXPECT_EQ(clock.Today(), DayNumber(2000, 1, 1));

  clock.Sleep(0);
  // Zero and negative sleeps leave both counters at the 600 from the first sleep.
  clock.Sleep(-500);  // never moves back
  EXPECT_EQ(clock.SleptMs(), 600);
  EXPECT_EQ(clock.MonotonicMs(), 600);

  // From 2000-01-01 00:00:00.10, 31 days reach February 1 and 28 more reach February 29, which
  // exists only because 2000 is a leap year. The weekday goes from Saturday (6) on by 8 weeks and
  // 3 days to Tuesday (2).
  clock.Advance(59LL * 24 * 60 * 60 * 1000);  // 59 days on: leap day of 2000
  now = clock.Now();
  EXPECT_EQ(now.month, 2);
  EXPECT_EQ(now.day, 29);
  EXPECT_EQ(now.weekday, 2);
}

TEST(ManualClockTest, DefaultStartIsTuesdayFirstOf1980) {
  ManualClock clock{DateTime{}};
  EXPECT_EQ(clock.Today(), kDay01011980);
  EXPECT_EQ(clock.Now().weekday, 2);
}

// Sets OSTREL_PAUSE_SCALE for one test and puts the old value back.
class PauseScaleGuard {
 public:
  // The old value is saved before anything changes, so the destructor can put it back. A null
  // value means the variable is removed for the test.
  explicit PauseScaleGuard(const char* value) {
    if (const char* old = std::getenv("OSTREL_PAUSE_SCALE")) saved_ = old;
    if (value != nullptr) {
      ::setenv("OSTREL_PAUSE_SCALE", value, 1);
    } else {
      ::unsetenv("OSTREL_PAUSE_SCALE");
    }
  }
  // Copying is deleted so that only one guard restores the saved value.
  PauseScaleGuard(const PauseScaleGuard&) = delete;
  PauseScaleGuard& operator=(const PauseScaleGuard&) = delete;
  ~PauseScaleGuard() {
    if (saved_) {
      ::setenv("OSTREL_PAUSE_SCALE", saved_->c_str(), 1);
    } else {
      ::unsetenv("OSTREL_PAUSE_SCALE");
    }
  }

 private:
  // This is empty when the variable was unset at construction, and the destructor then unsets it
  // again.
  std::optional<std::string> saved_;
};

// The sleep is timed by the same clock's monotonic reading, so the result is the elapsed
// milliseconds as SystemClock counts them.
std::int64_t TimedSleep(std::int64_t ms) {
  SystemClock clock;
  const std::int64_t before = clock.MonotonicMs();
  clock.Sleep(ms);
  return clock.MonotonicMs() - before;
}

TEST(SystemClockTest, PausesFollowTheScale) {
  {
    PauseScaleGuard scale("0");
    // With scale 0, a minute-long pause comes back within a second.
    EXPECT_LT(TimedSleep(60'000), 1000);
  }
  {
    // 5000 ms times 0.01 is 50 ms. The bounds allow some timer slack below that and a slow machine
    // above it.
    PauseScaleGuard scale("0.01");
    const std::int64_t took = TimedSleep(5000);  // 50 ms
    EXPECT_GE(took, 45);
    EXPECT_LT(took, 2000);
  }
  // Each of these values leaves the pause at its full 40 ms: a negative number, letters, a number
  // with trailing letters, and an empty string. The check allows one millisecond of margin.
  for (const char* unusable : {"-1", "abc", "1x", ""}) {
    PauseScaleGuard scale(unusable);
    EXPECT_GE(TimedSleep(40), 39) << '"' << unusable << '"';  // real length
  }
  {
    PauseScaleGuard scale(nullptr);
    EXPECT_GE(TimedSleep(40), 39);
  }
}

TEST(SystemClockTest, NowIsLocalTime) {
  SystemClock clock;
  const std::time_t before = std::time(nullptr);
  const DateTime now = clock.Now();
  std::tm local{};
  ::localtime_r(&before, &local);
  // The two readings may straddle midnight only in a test run at 23:59:59.
  if (local.tm_hour == 23 && local.tm_min == 59 && local.tm_sec == 59) GTEST_SKIP();
  // Only the date and weekday are compared, so two readings taken a moment apart still agree,
  // except across midnight, which is skipped above.
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.month, local.tm_mon + 1);
  EXPECT_EQ(now.day, local.tm_mday);
  EXPECT_EQ(now.weekday, local.tm_wday);
  EXPECT_EQ(clock.Today(), DayNumber(now.year, now.month, now.day));
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
  // Two monotonic readings in a row never go backwards.
  const std::int64_t a = clock.MonotonicMs();
  EXPECT_LE(a, clock.MonotonicMs());
}

}  // namespace
}  // namespace ostrel

// The machine's clock and the manual clock of the tests.
//
// SystemClock reads local time and sleeps for real (scaled by
// OSTREL_PAUSE_SCALE); ManualClock computes its time from a start and the
// milliseconds that have passed on it, crossing midnight, month and year ends
// through day numbers.
#include "platform/clock.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/day_number.hpp"

namespace ostrel {

namespace {

constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

// 01-01-1600, day 0, was a Saturday.
int WeekdayOfDay(std::int32_t day) { return static_cast<int>((day + 6) % 7); }

// Reads OSTREL_PAUSE_SCALE: a non-negative decimal number. Anything else
// (unset, empty, negative, not a number) leaves pauses at their real length.
double PauseScaleFromEnvironment() {
  const char* text = std::getenv("OSTREL_PAUSE_SCALE");
  if (text == nullptr || *text == '\0') return 1.0;
  char* end = nullptr;
  errno = 0;
  const double scale = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(scale) || scale < 0.0) return 1.0;
  return scale;
}

}  // namespace

std::int32_t Clock::Today() {
  const DateTime now = Now();
  return DayNumber(now.year, now.month, now.day);
}

SystemClock::SystemClock() : pause_scale_(PauseScaleFromEnvironment()) {}

DateTime SystemClock::Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  DateTime now;
  now.year = local.tm_year + 1900;
  now.month = local.tm_mon + 1;
  now.day = local.tm_mday;
  now.hour = local.tm_hour;
  now.minute = local.tm_min;
  now.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second shows as :59
  now.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
  now.weekday = local.tm_wday;
  return now;
}

void SystemClock::Sleep(std::int64_t ms) {
  if (ms <= 0 || pause_scale_ == 0.0) return;
  const auto scaled = static_cast<std::int64_t>(std::llround(static_cast<double>(ms) * pause_scale_));
  if (scaled <= 0) return;
  timespec left{static_cast<time_t>(scaled / 1000), static_cast<long>((scaled % 1000) * 1'000'000)};
  // A signal cuts nanosleep short; sleep on for the rest.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::int64_t SystemClock::MonotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

ManualClock::ManualClock(DateTime start) : start_(start) {}

DateTime ManualClock::Now() {
  const std::int32_t start_day = DayNumber(start_.year, start_.month, start_.day);
  if (start_day == kInvalidDay) return start_;  // a test's odd start is shown as given
  const std::int64_t start_ms =
      ((static_cast<std::int64_t>(start_.hour) * 60 + start_.minute) * 60 + start_.second) * 1000 +
      static_cast<std::int64_t>(start_.hundredths) * 10;
  const std::int64_t total = start_ms + elapsed_ms_;
  std::int64_t day = start_day + total / kMsPerDay;
  std::int64_t ms_of_day = total % kMsPerDay;
  if (ms_of_day < 0) {
    ms_of_day += kMsPerDay;
    --day;
  }
  if (day < 0) day = 0;
  if (day > kLastDay) day = kLastDay;
  const CalendarDate date = DateOfDay(static_cast<std::int32_t>(day));
  DateTime now;
  now.year = date.year;
  now.month = date.month;
  now.day = date.day;
  now.hour = static_cast<int>(ms_of_day / 3'600'000);
  now.minute = static_cast<int>(ms_of_day / 60'000 % 60);
  now.second = static_cast<int>(ms_of_day / 1000 % 60);
  now.hundredths = static_cast<int>(ms_of_day / 10 % 100);
  now.weekday = WeekdayOfDay(static_cast<std::int32_t>(day));
  return now;
}

}  // namespace ostrel

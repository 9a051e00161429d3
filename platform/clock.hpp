// The one source of time for every program: the date and time of day, and
// pauses. Tests use ManualClock, whose sleeps advance its own time at once.
#pragma once

#include <cstdint>

namespace ostrel {

struct DateTime {
  int year = 1980;   // four digits
  int month = 1;     // 1..12
  int day = 1;       // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  int weekday = 2;   // 0 = Sunday .. 6 = Saturday
};

class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual DateTime Now() = 0;
  // Waits `ms` milliseconds.
  virtual void Sleep(std::int64_t ms) = 0;
  // Milliseconds from an arbitrary start that never goes back.
  [[nodiscard]] virtual std::int64_t MonotonicMs() = 0;
  // Today's day number (day 0 = 01-01-1600).
  [[nodiscard]] std::int32_t Today();
};

// The machine's clock in local time. Pauses are multiplied by the scale that
// OSTREL_PAUSE_SCALE sets (default 1; 0 = no waiting), so that end-to-end
// runs of the real programs do not sit through the specified waits.
class SystemClock final : public Clock {
 public:
  SystemClock();
  DateTime Now() override;
  void Sleep(std::int64_t ms) override;
  std::int64_t MonotonicMs() override;

 private:
  double pause_scale_ = 1.0;
};

// A clock that only moves when told to, or when something sleeps on it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(DateTime start);
  DateTime Now() override;
  // A sleep moves the clock on at once; a zero or negative one does nothing.
  void Sleep(std::int64_t ms) override {
    if (ms > 0) Advance(ms);
  }
  std::int64_t MonotonicMs() override { return elapsed_ms_; }
  void Advance(std::int64_t ms) { elapsed_ms_ += ms; }
  [[nodiscard]] std::int64_t SleptMs() const { return elapsed_ms_; }

 private:
  DateTime start_;
  std::int64_t elapsed_ms_ = 0;
};

}  // namespace ostrel

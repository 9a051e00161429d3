// What the benchmark programs share: medians of timed runs, a scratch
// directory and the parsing of their count options.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace ostrel::bench {

using BenchClock = std::chrono::steady_clock;

inline double MsSince(BenchClock::time_point start, BenchClock::time_point end = BenchClock::now()) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

inline double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t mid = samples.size() / 2;
  return samples.size() % 2 == 1 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

// The median of `runs` calls of `step`, each returning the milliseconds
// it measured.
inline double MedianOf(int runs, const std::function<double()>& step) {
  std::vector<double> samples;
  for (int i = 0; i < runs; ++i) samples.push_back(step());
  return Median(samples);
}

// The median time of `runs` calls of `step`, in milliseconds.
inline double TimeMedian(int runs, const std::function<void()>& step) {
  return MedianOf(runs, [&] {
    const auto start = BenchClock::now();
    step();
    return MsSince(start);
  });
}

// The CPU time the process has used (user and system), in milliseconds:
// on a machine shared with other work it tells what a step costs without
// the time spent waiting for a processor.
inline double ProcessCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A scratch directory that goes with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A decimal count between `low` and `high`.
inline bool ParseCount(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace ostrel::bench

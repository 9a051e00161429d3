// The converters' report of a run-time error.
#include "convert/run_report.hpp"

#include <fmt/format.h>

namespace ostrel {

int ReportRunTimeError(std::ostream& out, const RunTimeError& error) {
  out << fmt::format("\a\nRun-time error {} at {:04X}:{:04X}\n{}\n", error.Number(),
                     error.Segment(), error.Offset(), DosErrorText(error.Number()))
      << std::flush;
  return 1;
}

}  // namespace ostrel

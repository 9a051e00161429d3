// What the converters print when a file operation fails where no message of
// their own is named: the run-time error number and where it happened, the
// way the door reports it, then exit code 1.
#pragma once

#include <ostream>

#include "platform/dos_error.hpp"

namespace ostrel {

// Writes the report and returns the exit code the program ends with.
[[nodiscard]] int ReportRunTimeError(std::ostream& out, const RunTimeError& error);

}  // namespace ostrel

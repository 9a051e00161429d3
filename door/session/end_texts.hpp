// The texts of the end of a call: the run-time error report, the line in
// the board's system log and what the console shows for each end code.
//
// A run-time error report is seven lines:
//   Date : 05-Mar At 14:07:09
//   Run-time error occurred
//   Exitcode = 2
//   DOS ERROR      :File not found
//   Address of error:
//     Segment: 1A2B
//     Offset:  00F3
// first on the console, then appended to OSTREL.ERR in the current
// directory, which only ever grows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.hpp"

namespace ostrel {

inline constexpr const char* kErrorLogName = "OSTREL.ERR";

// "Jan".."Dec"; "???" for a month outside 1..12.
[[nodiscard]] const char* MonthAbbrev(int month);

[[nodiscard]] std::vector<std::string> RunTimeErrorReport(const DateTime& now,
                                                          std::uint16_t number,
                                                          std::uint16_t segment,
                                                          std::uint16_t offset);

// Appends the report's lines (CR LF each) to the host file `path`, creating
// it when missing. Returns the DOS number of a failure (nothing more is done
// about one: a report is never reported again).
[[nodiscard]] std::uint16_t AppendErrorReport(const std::string& path,
                                              const std::vector<std::string>& lines);

// The log-off line of the board's system log: the short style
// "> hh:mm:ss  Logged Off thru Ostrel", the long one
// "> dd-Mon hh:mm:ss OSTREL Caller Logged Off Normally".
[[nodiscard]] std::string LogoffLine(const DateTime& now, bool short_style);

// The console lines of an end code 0..7 ("Carrier Lost...", or an error
// and "Ostrel Aborted"); "Normal Termination" for 0 and any other code.
[[nodiscard]] std::vector<std::string> TermReasonLines(int code);

}  // namespace ostrel

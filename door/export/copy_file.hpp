// The door's file copy: one file copied whole to another, the copy keeping
// the source's date and time, with the door's own error report on the
// caller's screen when it fails.
//
// The result codes are fixed; each failure has its reason text:
//   0  success (nothing shown)
//   1  "Unable to open source file"
//   2  "Unable to open destination file"
//   3  "Error reading from source file"
//   4  "Error writing to destination file"
//   5  "Error getting date/time stamp for source file"
//   6  "Error setting date/time stame for destination file"
//   7  "Error closing destination file"
// A destination that exists is overwritten. A destination that is the
// source file itself (another spelling of the same path) is refused with
// code 2 before anything is written, so that the copy never empties its own
// source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/session/session.hpp"

namespace ostrel {

enum class CopyResult : std::uint8_t {
  kOk = 0,
  kOpenSource = 1,
  kOpenDestination = 2,
  kReadSource = 3,
  kWriteDestination = 4,
  kGetSourceTime = 5,
  kSetDestinationTime = 6,
  kCloseDestination = 7,
};

// The reason text of a result ("" for kOk).
[[nodiscard]] std::string_view CopyResultText(CopyResult result);

// Copies between two host paths; shows nothing. A destination left behind
// by a failure after it was opened is removed again.
[[nodiscard]] CopyResult CopyHostFile(const std::string& source, const std::string& destination);

// Copies between two DOS (or host) paths as the door names them and, on a
// failure, tells the caller: "\aERROR: " (light red) and the reason (light
// cyan) on one line, "Could not copy " + source + " to " + destination,
// "Please notify SysOp!" (light red, blinking), then a pause of 2 seconds.
// A path that cannot be resolved counts as a file that cannot be opened.
CopyResult CopyFile(Session& session, std::string_view source, std::string_view destination);

}  // namespace ostrel

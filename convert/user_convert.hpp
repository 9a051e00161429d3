// The conversion of a 3.0 door user record into the current layout.
#pragma once

#include "convert/user30.hpp"
#include "formats/door_user.hpp"

namespace ostrel {

// Builds the current record from a 3.0 record: the name by value, the four
// per-board flag arrays byte for byte, the four settings in their places;
// SavedPointers all 0, NetStatus off and LastQwkDate 01-01-1980. The 3.0
// bytes 836..1235 are not carried over.
[[nodiscard]] DoorUser ConvertUser(const User30& old);

}  // namespace ostrel

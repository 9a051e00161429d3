// The conversion of a 3.0 configuration record into the current layout.
#pragma once

#include "convert/config30.hpp"
#include "formats/door_config.hpp"

namespace ostrel {

// Builds the current record from a 3.0 record. The result starts as zero
// bytes; Version is "3.1"; every 3.0 field is carried over to its new place
// (texts by value, up to their capacity, which is the same on both sides;
// Reserved byte for byte); of the fields the 3.0 layout lacks, WorkDrive is
// "C:", TearLineName and the six built-in protocols are on, and the rest
// (NewUserSubtract, the screens and bulletins) stays zero.
[[nodiscard]] DoorConfig ConvertConfig(const Config30& old);

}  // namespace ostrel

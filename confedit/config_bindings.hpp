// Entry-field bindings to the bytes of the in-memory configuration record.
//
// Every field of the editor's windows edits the record in place: a text
// field reads and writes a counted string at its offset, an integer field a
// 16-bit little-endian integer, a yes/no field a flag byte (written as 0 or
// 1). Bytes of a counted string past its new length keep what they held.
#pragma once

#include <cstddef>
#include <string>

#include "formats/door_config.hpp"
#include "platform/ui_entry_screen.hpp"

namespace ostrel {

[[nodiscard]] Binding<std::string> BindText(DoorConfig& config, std::size_t offset,
                                            std::size_t capacity);
[[nodiscard]] Binding<int> BindInt16(DoorConfig& config, std::size_t offset);
[[nodiscard]] Binding<bool> BindFlag(DoorConfig& config, std::size_t offset);

// A picture of `count` copies of `c` ("!!!!!!!!").
[[nodiscard]] std::string Picture(char c, int count);

}  // namespace ostrel

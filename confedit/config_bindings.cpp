// Bindings of entry fields to the configuration record's bytes.
#include "confedit/config_bindings.hpp"

#include "platform/bytes.hpp"

namespace ostrel {

// The getter and setter capture the record by reference, so each read sees the current bytes and
// each write lands in the record at once. The record must therefore outlive the binding.
Binding<std::string> BindText(DoorConfig& config, std::size_t offset, std::size_t capacity) {
  return {[&config, offset, capacity] { return GetCounted(config.span(), offset, capacity); },
          [&config, offset, capacity](const std::string& v) {
            PutCounted(config.span(), offset, capacity, v);
          }};
}

// The cast to int16 narrows any value outside its range; the main screen's limit fields keep their
// values to 0..32000.
Binding<int> BindInt16(DoorConfig& config, std::size_t offset) {
  return {[&config, offset] { return static_cast<int>(GetI16(config.span(), offset)); },
          [&config, offset](const int& v) {
            PutI16(config.span(), offset, static_cast<std::int16_t>(v));
          }};
}

Binding<bool> BindFlag(DoorConfig& config, std::size_t offset) {
  return {[&config, offset] { return GetFlag(config.span(), offset); },
          [&config, offset](const bool& on) { PutFlag(config.span(), offset, on); }};
}

// For example, Picture('!', 12) gives twelve "!" characters.
std::string Picture(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

}  // namespace ostrel

// Small fixtures for the board-file tests: files written from records, and a
// byte pattern that shows which bytes a setter touched. Scratch directories
// come from tests/platform/temp_dir.hpp.
#pragma once

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "tests/platform/temp_dir.hpp"

namespace ostrel::test {

// The bytes of records one after the other, as a file holds them.
template <typename Record>
std::string RecordsText(const std::vector<Record>& records) {
  std::string data;
  for (const Record& r : records) {
    data.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  return data;
}

// Fills an image with a pattern no setter writes by accident.
template <typename Record>
Record Patterned() {
  Record r;
  for (std::size_t i = 0; i < r.bytes.size(); ++i) {
    r.bytes[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 7));
  }
  return r;
}

// One row of a byte-exact round-trip table: a setter, the bytes it must
// leave at `offset` (every other byte must keep its value) and a check that
// the getter reads the value back.
template <typename Record>
struct FieldCase {
  const char* field;
  std::size_t offset;
  std::vector<std::uint8_t> expected;
  std::function<void(Record&)> set;
  std::function<bool(const Record&)> reads_back;
};

template <typename Record>
void CheckFieldCases(const std::vector<FieldCase<Record>>& cases) {
  for (const FieldCase<Record>& c : cases) {
    SCOPED_TRACE(c.field);
    const Record before = Patterned<Record>();
    Record r = before;
    c.set(r);
    for (std::size_t i = 0; i < r.bytes.size(); ++i) {
      if (i >= c.offset && i < c.offset + c.expected.size()) {
        EXPECT_EQ(r.bytes[i], c.expected[i - c.offset]) << "byte " << i;
      } else {
        EXPECT_EQ(r.bytes[i], before.bytes[i]) << "byte " << i << " changed";
      }
    }
    EXPECT_TRUE(c.reads_back(r));
  }
}

// The bytes of a counted string: length, then the characters.
inline std::vector<std::uint8_t> Counted(std::string_view text) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(text.size())};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

}  // namespace ostrel::test

// Table checks for the fields of a record image: where each field lies, what
// it holds, and that it never spills into its neighbours.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::test {

// One counted text field: its name, the offset of its length byte, the
// number of character bytes after it and its accessors.
template <typename Record>
struct TextField {
  const char* name;
  std::size_t offset;
  std::size_t capacity;
  void (Record::*set)(std::string_view);
  std::string (Record::*get)() const;
};

// For every field of a record whose other bytes hold 0xEE:
//   - a short text is its length byte and its characters, and the rest of
//     the field keeps its bytes;
//   - a text longer than the capacity is cut to it, and the bytes on both
//     sides of the field keep theirs;
//   - a damaged length byte never reads past the field.
template <typename Record>
void CheckTextFields(std::span<const TextField<Record>> fields) {
  constexpr std::uint8_t kFill = 0xEE;
  for (const TextField<Record>& f : fields) {
    SCOPED_TRACE(f.name);
    const auto at = [&f](const Record& r, std::size_t i) { return r.bytes[f.offset + i]; };
    const auto stored = [&f](const Record& r, std::size_t len) {
      return std::string(reinterpret_cast<const char*>(r.bytes.data() + f.offset + 1), len);
    };

    Record r;
    r.bytes.fill(kFill);
    (r.*f.set)("A");
    EXPECT_EQ(at(r, 0), 1);
    EXPECT_EQ(stored(r, 1), "A");
    EXPECT_EQ(at(r, 2), kFill);
    EXPECT_EQ((r.*f.get)(), "A");

    r.bytes.fill(kFill);
    std::string full(f.capacity, 'x');
    full.front() = 'A';
    full.back() = 'Z';
    (r.*f.set)(full + "overflow");
    EXPECT_EQ(at(r, 0), f.capacity);
    EXPECT_EQ(stored(r, f.capacity), full);
    EXPECT_EQ((r.*f.get)(), full);
    if (f.offset > 0) {
      EXPECT_EQ(r.bytes[f.offset - 1], kFill);
    }
    if (f.offset + f.capacity + 1 < r.bytes.size()) {
      EXPECT_EQ(at(r, f.capacity + 1), kFill);
    }

    r.bytes[f.offset] = 0xFF;
    EXPECT_EQ((r.*f.get)(), full);
  }
}

// One 16-bit field: its name, offset and accessors.
template <typename Record, typename Word>
struct WordField {
  const char* name;
  std::size_t offset;
  void (Record::*set)(Word);
  Word (Record::*get)() const;
};

// For every field of an all-zero record: `value` lands at the offset low
// byte first, reads back, and every other byte stays zero.
template <typename Record, typename Word>
void CheckWordFields(std::span<const WordField<Record, Word>> fields, Word value) {
  static_assert(sizeof(Word) == 2);
  const auto raw = static_cast<std::uint16_t>(value);
  for (const WordField<Record, Word>& f : fields) {
    SCOPED_TRACE(f.name);
    Record r;
    (r.*f.set)(value);
    EXPECT_EQ(r.bytes[f.offset], raw & 0xFF);
    EXPECT_EQ(r.bytes[f.offset + 1], raw >> 8);
    EXPECT_EQ((r.*f.get)(), value);
    Record rest = r;
    rest.bytes[f.offset] = 0;
    rest.bytes[f.offset + 1] = 0;
    EXPECT_TRUE(rest == Record{}) << "a byte outside the field changed";
  }
}

}  // namespace ostrel::test

// Table checks for the fields of a record image (where each field lies, what
// it holds, and that it never spills into its neighbours), and record images
// laid out as a file holds them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Small fixtures for the board-file tests: a scratch directory that removes
// itself, files written from text or records, and a byte pattern that shows
// which bytes a setter touched.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::testing {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ostrel-board-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  [[nodiscard]] const std::string& Path() const { return path_; }
  [[nodiscard]] std::string Join(std::string_view name) const {
    return path_ + "/" + std::string(name);
  }

  // Writes `data` to `name` (created or replaced); returns the host path.
  std::string Write(std::string_view name, std::string_view data) const {
    std::string path = Join(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return path;
  }

 private:
  std::string path_;
};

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

}  // namespace ostrel::testing

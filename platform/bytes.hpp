// Little-endian integers and counted strings inside fixed-size byte images.
//
// Every record of the board's and the door's files is a byte image; these
// helpers are the only code that turns its bytes into values and back. A
// counted string is one length byte followed by `capacity` character bytes;
// a length byte above the capacity (a damaged file) is read as the capacity.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

inline std::uint16_t GetU16(ConstBytes b, std::size_t off) {
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
inline std::int16_t GetI16(ConstBytes b, std::size_t off) {
  return static_cast<std::int16_t>(GetU16(b, off));
}
inline std::uint32_t GetU32(ConstBytes b, std::size_t off) {
  return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b[off + 2]) << 16) |
         (static_cast<std::uint32_t>(b[off + 3]) << 24);
}
inline std::int32_t GetI32(ConstBytes b, std::size_t off) {
  return static_cast<std::int32_t>(GetU32(b, off));
}

inline void PutU16(Bytes b, std::size_t off, std::uint16_t v) {
  b[off] = static_cast<std::uint8_t>(v & 0xFF);
  b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutI16(Bytes b, std::size_t off, std::int16_t v) {
  PutU16(b, off, static_cast<std::uint16_t>(v));
}
inline void PutU32(Bytes b, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}
inline void PutI32(Bytes b, std::size_t off, std::int32_t v) {
  PutU32(b, off, static_cast<std::uint32_t>(v));
}

// Reads the counted string at `off` with the given capacity.
inline std::string GetCounted(ConstBytes b, std::size_t off, std::size_t capacity) {
  std::size_t len = std::min<std::size_t>(b[off], capacity);
  return std::string(reinterpret_cast<const char*>(b.data() + off + 1), len);
}

// The same without a copy: a view into `b`.
inline std::string_view GetCountedView(ConstBytes b, std::size_t off, std::size_t capacity) {
  std::size_t len = std::min<std::size_t>(b[off], capacity);
  return std::string_view(reinterpret_cast<const char*>(b.data() + off + 1), len);
}

// Writes `text` as a counted string, cut to the capacity. Bytes past the new
// length keep whatever they held (they are undefined in the file format).
inline void PutCounted(Bytes b, std::size_t off, std::size_t capacity, std::string_view text) {
  std::size_t len = std::min(text.size(), capacity);
  b[off] = static_cast<std::uint8_t>(len);
  std::copy_n(text.data(), len, reinterpret_cast<char*>(b.data() + off + 1));
}

// A flag byte: writers store 0 or 1, readers test for nonzero.
inline bool GetFlag(ConstBytes b, std::size_t off) { return b[off] != 0; }
inline void PutFlag(Bytes b, std::size_t off, bool on) { b[off] = on ? 1 : 0; }

// Base of every fixed-size record: the byte image and nothing else.
template <std::size_t N>
struct ByteImage {
  static constexpr std::size_t kSize = N;
  std::array<std::uint8_t, N> bytes{};

  Bytes span() { return bytes; }
  ConstBytes span() const { return bytes; }
  bool operator==(const ByteImage&) const = default;
};

// The whole records of type T (a byte image) lying one after another in
// `data`, in order; bytes after the last whole record are left out.
template <typename T>
std::vector<T> RecordsFrom(ConstBytes data) {
  std::vector<T> records(data.size() / T::kSize);
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(i * T::kSize), T::kSize,
                records[i].bytes.begin());
  }
  return records;
}
template <typename T>
std::vector<T> RecordsFrom(std::string_view data) {
  return RecordsFrom<T>(
      ConstBytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

}  // namespace ostrel

// Ymodem's block 0: the file header that goes before each file's data, and
// the empty one that ends the batch. Its data field (128 bytes, or 1024 when
// the text does not fit) holds
//
//   name NUL  length SP mtime SP mode SP serial SP files-left SP bytes-left NUL
//
// then NUL padding. The name is the file's name with "/" between any
// directories; length and the counts are decimal, mtime (seconds since
// 1970-01-01 UTC), mode and serial octal. Every field after the name is
// optional, but none may be skipped before a later one. Bytes after the
// text's NUL are not looked at (some senders store a record count there).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::xmodem {

struct YmodemFileInfo {
  std::string name;                  // empty = end of the batch
  std::optional<std::int64_t> size;  // exact length, when the sender said
  std::int64_t mtime = 0;            // 0 = not known
};

// The data field for one file: 128 bytes, or 1024 when the text needs it.
// `files_left` and `bytes_left` count this file too.
[[nodiscard]] std::vector<std::uint8_t> EncodeFileHeader(const YmodemFileInfo& info, int files_left,
                                                         std::int64_t bytes_left);

// The data field that ends the batch: 128 NUL bytes.
[[nodiscard]] std::vector<std::uint8_t> EncodeEndOfBatch();

// Reads a data field as far as it makes sense: a missing or malformed
// number leaves that field (and every later one) unset.
[[nodiscard]] YmodemFileInfo ParseFileHeader(std::span<const std::uint8_t> data);

// The name a received file is stored under: the sender's name without any
// directory or drive ("/", "\" and ":" end a directory part), or nothing
// when that leaves no usable name ("", "." or "..").
[[nodiscard]] std::optional<std::string> SafeReceiveName(std::string_view sender_name);

}  // namespace ostrel::xmodem

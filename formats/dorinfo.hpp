// DORINFO1.DEF, the standard drop file: thirteen text lines, each ending in
// CR LF or LF, in this order:
//
//   LINE  CONTENT
//      1  board name
//      2  sysop's first name
//      3  sysop's last name
//      4  "COMn": the caller's port; COM0 = local logon
//      5  "<baud> BAUD,N,8,1"
//      6  "0" (networked; not read)
//      7  caller's first name
//      8  caller's last name
//      9  caller's location
//     10  graphics: "0" = plain ASCII, anything else = ANSI
//     11  security level
//     12  minutes left
//     13  "-1" (fossil; not read)
//
// Blanks around a value are dropped. The first twelve lines are needed; a
// file that ends sooner, or a port, speed, level or minutes line that is not
// a number, is a clear failure naming the line: the door then has no caller
// to serve. A drop file never produces a half-filled caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

struct DropFileInfo {
  std::string board_name;
  std::string sysop_first_name;
  std::string sysop_last_name;
  int port = 0;  // COMn: n, 0 = local
  bool local = true;
  std::uint32_t baud = 0;
  std::string caller_first_name;
  std::string caller_last_name;
  std::string full_name;  // first and last name, one blank between
  std::string location;
  bool ansi = false;
  std::uint16_t security_level = 0;
  std::int32_t minutes_left = 0;

  bool operator==(const DropFileInfo&) const = default;
};

enum class DropFileStatus {
  kOk,
  kOpenFailed,  // the file could not be read (dos_error says why)
  kTooShort,    // fewer than the twelve lines the door reads (line = first missing)
  kBadValue,    // a number line holds no number or one out of range (line = which)
};

struct DropFileResult {
  DropFileStatus status = DropFileStatus::kOk;
  std::uint16_t dos_error = 0;
  int line = 0;
};

// Parses the text of a drop file. `info` is set only when the result is kOk.
[[nodiscard]] DropFileResult ParseDropFile(std::string_view text, DropFileInfo& info);

// Reads and parses DORINFO1.DEF at `host_path`.
[[nodiscard]] DropFileResult ReadDropFile(const std::string& host_path, DropFileInfo& info);

}  // namespace ostrel

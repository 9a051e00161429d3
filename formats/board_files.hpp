// Where the board's shared files are found.
//
// MESSAGES.RA, FILES.RA, SYSINFO.BBS, LASTCALL.BBS and LIMITS.CTL are looked
// for in this order:
//   1. the bare name in the current directory, if that file exists;
//   2. the directory named by the environment variable RA + "\" + the name,
//      if that file exists;
//   3. the board's system directory (RaSystemPath of the configuration) +
//      the name, whether it exists or not: opening it then tells.
// Every step goes through DosPaths, so a file whose name is on disk in
// another case ("messages.ra") is found and never created a second time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_path.hpp"

namespace ostrel {

inline constexpr std::string_view kMessagesRaName = "MESSAGES.RA";
inline constexpr std::string_view kFilesRaName = "FILES.RA";
inline constexpr std::string_view kSysInfoName = "SYSINFO.BBS";
inline constexpr std::string_view kLastCallName = "LASTCALL.BBS";
inline constexpr std::string_view kLimitsCtlName = "LIMITS.CTL";

// Finds `name` by the order above and sets `host_path` to the host path to
// open. Returns 0, or the DOS number of a failure to resolve the last
// choice (15 for a system path on an unmapped drive).
[[nodiscard]] std::uint16_t FindBoardFile(const DosPaths& paths, std::string_view ra_system_path,
                                          std::string_view name, std::string& host_path);

}  // namespace ostrel

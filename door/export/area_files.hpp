// The files of a download area as the listings and the flagging see them:
// a name looked up in the area's directory, its size and its directory
// date, and the dates of the listings.
//
// A name looked up here is always a plain file name inside the area's
// directory: a name that holds a path separator ("\" or "/"), a drive (":")
// or ".." is never found, so that a name from FILES.BBS or typed by the
// caller cannot reach a file outside the area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_path.hpp"

namespace ostrel {

struct AreaFileInfo {
  std::string host_path;    // the file as found on disk
  std::uint64_t size = 0;   // bytes
  std::int32_t day = 0;     // directory date (local time) as a day number
};

// True when `name` can only name a file inside a directory: not empty, no
// "\", "/", ":" and no "..".
[[nodiscard]] bool IsPlainFileName(std::string_view name);

// Looks `name` up in the DOS directory `area_directory` (ending in "\"),
// ignoring case. Nothing when the name is not plain, the directory cannot
// be resolved, or no regular file of that name exists.
[[nodiscard]] std::optional<AreaFileInfo> FindAreaFile(const DosPaths& paths,
                                                       std::string_view area_directory,
                                                       std::string_view name);

// A file's date as the listings show it: "MM-DD-YY".
[[nodiscard]] std::string ListingDate(std::int32_t day);

// Whole kilobytes of a size (remainder dropped), at most `cap`.
[[nodiscard]] std::uint32_t WholeKilobytes(std::uint64_t size, std::uint32_t cap);

}  // namespace ostrel

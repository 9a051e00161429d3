// Area files looked up by plain name only.
#include "door/export/area_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/day_number.hpp"

namespace ostrel {

bool IsPlainFileName(std::string_view name) {
  if (name.empty()) return false;
  // A name such as "a..b" is refused as well, because ".." is searched anywhere in the name.
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

std::optional<AreaFileInfo> FindAreaFile(const DosPaths& paths, std::string_view area_directory,
                                         std::string_view name) {
  if (!IsPlainFileName(name)) return std::nullopt;
  std::string host;
  // A name that does not resolve, such as an unknown drive or directory, is treated as not found
  // rather than as an error.
  if (paths.TryResolve(WithTrailingBackslash(area_directory) + std::string(name), host) != 0) {
    return std::nullopt;
  }
  struct stat st {};
  // stat follows links, so a link counts only when it leads to a regular file. Directories and
  // devices are never found.
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The board's clock is local time, and so are the dates DOS keeps.
  std::tm tm{};
  const std::time_t mtime = st.st_mtime;
  ::localtime_r(&mtime, &tm);
  AreaFileInfo info;
  info.host_path = std::move(host);
  info.size = static_cast<std::uint64_t>(st.st_size);
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted before the day number is
  // built.
  info.day = DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return info;
}

std::string ListingDate(std::int32_t day) { return TextFromDay(day, "MM-DD-YY"); }

// For example, a size of 5000 with cap 9999 gives 4. A size of 20 MiB gives 20480 and is cut to
// 9999.
std::uint32_t WholeKilobytes(std::uint64_t size, std::uint32_t cap) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(size / 1024, cap));
}

}  // namespace ostrel

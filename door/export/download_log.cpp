// The download's lines in the board's system log.
#include "door/export/download_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "door/session/end_texts.hpp"
#include "platform/dos_error.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel {

namespace {

std::string DownloadedLine(const DateTime& now, bool short_style, int count,
                           std::string_view what) {
  // Every field is padded to two digits: 9:05:03 gives "09:05:03", and the long style pads the day
  // too, so day 7 gives "07".
  const std::string time = fmt::format("{:02}:{:02}:{:02}", now.hour, now.minute, now.second);
  if (short_style) return fmt::format("> {}  {} {} downloaded thru Ostrel", time, count, what);
  return fmt::format("> {:02}-{} {} OSTREL {} {} downloaded", now.day, MonthAbbrev(now.month), time,
                     count, what);
}

}  // namespace

std::string MessagesDownloadedLine(const DateTime& now, bool short_style, int count) {
  return DownloadedLine(now, short_style, count, "messages");
}

std::string FilesDownloadedLine(const DateTime& now, bool short_style, int count) {
  return DownloadedLine(now, short_style, count, "files");
}

void AppendSystemLogLine(Session& session, const std::string& line) {
  // Every failure throws: an open or write error as its errno mapped to a DOS code, a short write
  // as kIoDiskWrite; the descriptor closes when `fd` leaves scope, thrown or not.
  const std::string host = session.paths.Resolve(session.system_log);
  const std::string text = line + "\r\n";
  const UniqueFd fd(::open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (!fd.Valid()) throw RunTimeError(ErrnoToDos(errno));
  const ssize_t n = ::write(fd.Get(), text.data(), text.size());
  if (n < 0) throw RunTimeError(ErrnoToDos(errno));
  if (static_cast<std::size_t>(n) != text.size()) throw RunTimeError(kIoDiskWrite);
}

}  // namespace ostrel

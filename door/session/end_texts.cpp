// The end-of-call texts: error report, log-off line, end-code lines.
#include "door/session/end_texts.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/core.h>

#include "platform/dos_error.hpp"

namespace ostrel {

// Builds the texts for the end of a call and appends the error report to its log file. MonthAbbrev
// serves both the report's date line and the long log-off line. RunTimeErrorReport makes the
// report's lines, and AppendErrorReport writes them as CR LF lines. AppendErrorReport gives its
// own failure back only as a DOS error number.
const char* MonthAbbrev(int month) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 1 || month > 12) return "???";
  return kMonths[month - 1];
}

std::vector<std::string> RunTimeErrorReport(const DateTime& now, std::uint16_t number,
                                            std::uint16_t segment, std::uint16_t offset) {
  return {
      fmt::format("Date : {:02d}-{} At {:02d}:{:02d}:{:02d}", now.day, MonthAbbrev(now.month),
                  now.hour, now.minute, now.second),
      "Run-time error occurred",
      fmt::format("Exitcode = {}", number),
      DosErrorText(number),
      "Address of error:",
      fmt::format("  Segment: {:04X}", segment),
      fmt::format("  Offset:  {:04X}", offset),
  };
}

std::uint16_t AppendErrorReport(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // O_APPEND puts every write at the file's end, so earlier reports are never overwritten; the
  // 0666 mode is narrowed by the process umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoToDos(errno);
  std::uint16_t result = kDosOk;
  std::size_t done = 0;
  // A short write is continued from where it stopped and an interrupted write is retried; a
  // zero-length or failed write ends the loop as a disk write error.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result = kIoDiskWrite;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // A sync failure counts only when nothing failed before, and EINVAL, a file that cannot be
  // synced, is not counted.
  if (::fsync(fd) != 0 && result == kDosOk && errno != EINVAL) result = kIoDiskWrite;
  ::close(fd);
  return result;
}

std::string LogoffLine(const DateTime& now, bool short_style) {
  // Example: 9:05:03 gives "09:05:03" in both styles.
  const std::string time = fmt::format("{:02d}:{:02d}:{:02d}", now.hour, now.minute, now.second);
  if (short_style) return "> " + time + "  Logged Off thru Ostrel";
  return fmt::format("> {:02d}-{} {} OSTREL Caller Logged Off Normally", now.day,
                     MonthAbbrev(now.month), time);
}

std::vector<std::string> TermReasonLines(int code) {
  switch (code) {
    case 1: return {"Carrier Lost..."};
    case 2: return {"Time Limit Exceeded..."};
    case 3: return {"Inactivity Timeout..."};
    case 4: return {"ERROR: EXITINFO.BBS not found!", "Ostrel Aborted"};
    case 5: return {"ERROR: DORINFO1.DEF not found!", "Ostrel Aborted"};
    case 6: return {"ERROR: Directory Read/Change Error!", "Ostrel Aborted"};
    case 7: return {"ERROR: CTS - Clear To Send Error/Time Out!", "Ostrel Aborted"};
    default: return {"Normal Termination"};
  }
}

}  // namespace ostrel

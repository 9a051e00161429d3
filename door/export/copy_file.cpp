// The door's file copy and its error report.
#include "door/export/copy_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/text_screen.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel {

namespace {

constexpr std::int64_t kErrorPauseMs = 2000;
constexpr std::size_t kCopyBuffer = 32 * 1024;

// Writes all of `size` bytes; false on a failure or a short write.
bool WriteAll(int fd, const char* data, std::size_t size) {
  // A short write is resumed from the point where it stopped. A zero return counts as failure, so
  // the loop cannot spin forever.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The loop reads until read returns 0, the end of the source. An interrupted read is retried, and
// any other read error ends the copy.
CopyResult CopyContents(int from, int to) {
  std::array<char, kCopyBuffer> buffer{};
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CopyResult::kReadSource;
    if (n == 0) return CopyResult::kOk;
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) {
      return CopyResult::kWriteDestination;
    }
  }
}

}  // namespace

// kOk maps to an empty text. The final return covers a value outside the listed cases.
std::string_view CopyResultText(CopyResult result) {
  switch (result) {
    case CopyResult::kOk:
      return "";
    case CopyResult::kOpenSource:
      return "Unable to open source file";
    case CopyResult::kOpenDestination:
      return "Unable to open destination file";
    case CopyResult::kReadSource:
      return "Error reading from source file";
    case CopyResult::kWriteDestination:
      return "Error writing to destination file";
    case CopyResult::kGetSourceTime:
      return "Error getting date/time stamp for source file";
    case CopyResult::kSetDestinationTime:
      return "Error setting date/time stame for destination file";
    case CopyResult::kCloseDestination:
      return "Error closing destination file";
  }
  return "";
}

CopyResult CopyHostFile(const std::string& source, const std::string& destination) {
  // A source that is not a regular file, such as a directory, is reported the same way as one that
  // cannot be opened.
  const UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat from_stat {};
  if (!from.Valid() || ::fstat(from.Get(), &from_stat) != 0 || !S_ISREG(from_stat.st_mode)) {
    return CopyResult::kOpenSource;
  }
  // Opened without truncating: the same file under another name must be
  // recognised before a single byte of it is lost.
  UniqueFd to(::open(destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  struct stat to_stat {};
  if (!to.Valid() || ::fstat(to.Get(), &to_stat) != 0) return CopyResult::kOpenDestination;
  // The same device and inode means the destination is the source under another name or link.
  // Truncating it would then empty the source, so this is refused before the truncate.
  if (to_stat.st_dev == from_stat.st_dev && to_stat.st_ino == from_stat.st_ino) {
    return CopyResult::kOpenDestination;
  }

  // The destination is truncated only after the identity check. A failed truncate is reported as a
  // write error.
  CopyResult result = ::ftruncate(to.Get(), 0) == 0 ? CopyContents(from.Get(), to.Get())
                                                     : CopyResult::kWriteDestination;
  struct stat times {};
  // The source is queried again after the copy for its access and modification times.
  if (result == CopyResult::kOk && ::fstat(from.Get(), &times) != 0) {
    result = CopyResult::kGetSourceTime;
  }
  if (result == CopyResult::kOk) {
    // Both the access and modification times of the source are stamped on the copy, so the copy
    // keeps the source's dates.
    const std::array<timespec, 2> stamp = {times.st_atim, times.st_mtim};
    if (::futimens(to.Get(), stamp.data()) != 0) result = CopyResult::kSetDestinationTime;
  }
  // A close failure replaces the result only when no earlier step failed, so the first error is
  // the one reported.
  if (::close(to.Release()) != 0 && result == CopyResult::kOk) {
    result = CopyResult::kCloseDestination;
  }
  // A half-written copy is no copy: it must not pass for the file.
  if (result != CopyResult::kOk) ::unlink(destination.c_str());
  return result;
}

// DOS names are resolved to host paths first. A name that fails to resolve is reported as an open
// failure on that side.
CopyResult CopyFile(Session& session, std::string_view source, std::string_view destination) {
  std::string host_source;
  std::string host_destination;
  CopyResult result = CopyResult::kOk;
  if (session.paths.TryResolve(source, host_source) != 0) {
    result = CopyResult::kOpenSource;
  } else if (session.paths.TryResolve(destination, host_destination) != 0) {
    result = CopyResult::kOpenDestination;
  } else {
    result = CopyHostFile(host_source, host_destination);
  }
  if (result == CopyResult::kOk) return result;

  // The message names the source and destination as the caller gave them in DOS form, not as the
  // resolved host paths.
  DoorIo& io = session.io;
  io.WriteText(kBlack, kLightRed, false, "\aERROR: ");
  io.WriteLine(kBlack, kLightCyan, false, CopyResultText(result));
  io.WriteText(kBlack, kWhite, false, "Could not copy ");
  io.WriteText(kBlack, kYellow, false, source);
  io.WriteText(kBlack, kWhite, false, " to ");
  io.WriteLine(kBlack, kYellow, false, destination);
  io.WriteLine(kBlack, kLightRed, true, "Please notify SysOp!");
  // The pause leaves the message on screen before control returns to the caller, and the error
  // result is still returned.
  session.clock.Sleep(kErrorPauseMs);
  return result;
}

}  // namespace ostrel

// RecordFile on POSIX descriptors: a read or write carries on until the
// whole record has moved (or the file ends) and reports a DOS failure
// number for anything less.
#include "platform/record_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include <fmt/core.h>

#include "platform/dos_error.hpp"

namespace ostrel {

namespace {

// read(2) until `size` bytes or end of file; returns bytes read or -1.
ssize_t ReadFully(int fd, std::uint8_t* buf, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, buf + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

ssize_t WriteFully(int fd, const std::uint8_t* buf, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, buf + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      record_size_(other.record_size_),
      path_(std::move(other.path_)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    record_size_ = other.record_size_;
    path_ = std::move(other.path_);
  }
  return *this;
}

RecordFile::~RecordFile() { Close(); }

std::uint16_t RecordFile::TryOpen(const std::string& path, std::size_t record_size,
                                  OpenMode mode) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return ErrnoToDos(errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  fd_ = fd;
  record_size_ = record_size == 0 ? 1 : record_size;
  path_ = path;
  return 0;
}

void RecordFile::Open(const std::string& path, std::size_t record_size, OpenMode mode,
                      std::source_location where) {
  ThrowIfFailed(TryOpen(path, record_size, mode), where);
}

std::uint16_t RecordFile::TryRecordCount(std::int64_t& count) const {
  if (fd_ < 0) return kIoFileNotOpen;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return ErrnoToDos(errno);
  count = static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(record_size_);
  return 0;
}

std::int64_t RecordFile::RecordCount(std::source_location where) const {
  std::int64_t count = 0;
  ThrowIfFailed(TryRecordCount(count), where);
  return count;
}

std::uint16_t RecordFile::TrySeek(std::int64_t record) {
  if (fd_ < 0) return kIoFileNotOpen;
  if (record < 0) return kIoReadPastEof;
  off_t pos = static_cast<off_t>(record) * static_cast<off_t>(record_size_);
  if (::lseek(fd_, pos, SEEK_SET) < 0) return ErrnoToDos(errno);
  return 0;
}

void RecordFile::Seek(std::int64_t record, std::source_location where) {
  ThrowIfFailed(TrySeek(record), where);
}

std::uint16_t RecordFile::TryRead(std::span<std::uint8_t> buf) {
  if (fd_ < 0) return kIoFileNotOpen;
  ssize_t n = ReadFully(fd_, buf.data(), buf.size());
  if (n < 0) {
    const std::uint16_t err = ErrnoToDos(errno);
    return err == kDosAccessDenied ? std::uint16_t{kIoNotOpenForInput} : err;
  }
  if (static_cast<std::size_t>(n) != buf.size()) return kIoReadPastEof;
  return 0;
}

void RecordFile::Read(std::span<std::uint8_t> buf, std::source_location where) {
  ThrowIfFailed(TryRead(buf), where);
}

std::uint16_t RecordFile::TryWrite(std::span<const std::uint8_t> buf) {
  if (fd_ < 0) return kIoFileNotOpen;
  ssize_t n = WriteFully(fd_, buf.data(), buf.size());
  if (n < 0) return errno == EBADF ? kIoNotOpenForOutput : kIoDiskWrite;
  return 0;
}

void RecordFile::Write(std::span<const std::uint8_t> buf, std::source_location where) {
  ThrowIfFailed(TryWrite(buf), where);
}

std::uint16_t RecordFile::TryAppend(std::span<const std::uint8_t> buf, std::int64_t& record) {
  if (fd_ < 0) return kIoFileNotOpen;
  const int access = ::fcntl(fd_, F_GETFL) & O_ACCMODE;
  if (access == O_RDONLY) return kIoNotOpenForOutput;
  const auto size = static_cast<std::int64_t>(record_size_);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return ErrnoToDos(errno);

  off_t end = -1;
  if (static_cast<std::int64_t>(st.st_size) % size != 0) {
    // A damaged file with a partial record at its end: the new record goes
    // at the whole-record count, over the partial tail, so that it can be
    // read back by its number (a plain append would leave it misaligned).
    const off_t at = static_cast<off_t>(static_cast<std::int64_t>(st.st_size) / size * size);
    if (::lseek(fd_, at, SEEK_SET) < 0) return ErrnoToDos(errno);
    if (WriteFully(fd_, buf.data(), buf.size()) < 0) {
      return errno == EBADF ? std::uint16_t{kIoNotOpenForOutput} : std::uint16_t{kIoDiskWrite};
    }
    end = at + static_cast<off_t>(buf.size());
  } else {
    // A second descriptor in append mode on the same file: the kernel places
    // each write at the end atomically, whoever else is appending. It is
    // opened through /proc so that it is the very file this one has open,
    // even when the name has since been given to another file.
    int afd = ::open(fmt::format("/proc/self/fd/{}", fd_).c_str(),
                     O_WRONLY | O_APPEND | O_CLOEXEC);
    if (afd < 0) afd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (afd < 0) return ErrnoToDos(errno);
    const ssize_t n = WriteFully(afd, buf.data(), buf.size());
    const int saved = errno;
    end = n < 0 ? -1 : ::lseek(afd, 0, SEEK_CUR);
    ::close(afd);
    if (n < 0) return saved == EBADF ? std::uint16_t{kIoNotOpenForOutput} : std::uint16_t{kIoDiskWrite};
    if (end < 0) return kCritSeekError;
    // Like a DOS seek to the end and write: the file stands behind the record.
    if (::lseek(fd_, end, SEEK_SET) < 0) return ErrnoToDos(errno);
  }
  record = (static_cast<std::int64_t>(end) - static_cast<std::int64_t>(buf.size())) / size;
  return 0;
}

std::int64_t RecordFile::Append(std::span<const std::uint8_t> buf, std::source_location where) {
  std::int64_t record = 0;
  ThrowIfFailed(TryAppend(buf, record), where);
  return record;
}

std::uint16_t RecordFile::TryTruncate() {
  if (fd_ < 0) return kIoFileNotOpen;
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) return ErrnoToDos(errno);
  if (::ftruncate(fd_, pos) != 0) return ErrnoToDos(errno);
  return 0;
}

void RecordFile::Truncate(std::source_location where) { ThrowIfFailed(TryTruncate(), where); }

std::int64_t RecordFile::Position() const {
  if (fd_ < 0) return 0;
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) return 0;
  return static_cast<std::int64_t>(pos) / static_cast<std::int64_t>(record_size_);
}

void RecordFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);  // never retried on EINTR: the descriptor is gone either way
    fd_ = -1;
  }
}

std::uint16_t ReadWholeFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoToDos(errno);
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      return ErrnoToDos(saved);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

std::uint16_t WriteWholeFile(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoToDos(errno);
  ssize_t n = WriteFully(fd, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  int saved = errno;
  if (::close(fd) != 0 && n >= 0) return kIoDiskWrite;
  if (n < 0) return saved == ENOSPC ? std::uint16_t{kIoDiskWrite} : ErrnoToDos(saved);
  return 0;
}

std::uint16_t ReplaceFileAtomically(const std::string& path, std::string_view data) {
  std::string tmp = path + ".tmp~";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoToDos(errno);
  ssize_t n = WriteFully(fd, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  bool ok = n >= 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    return kIoDiskWrite;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    return ErrnoToDos(saved);
  }
  return 0;
}

}  // namespace ostrel

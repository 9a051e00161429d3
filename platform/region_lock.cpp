// The one-byte region lock on MSGINFO.BBS, taken with F_OFD_SETLK on a
// descriptor that belongs to the lock alone.
//
// OFD locks belong to the open file description, so two descriptors opened
// separately conflict even within one process, just as two DOS handles did,
// and closing some other descriptor of the file never drops the lock.
#include "platform/region_lock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_error.hpp"

namespace ostrel {

namespace {

constexpr std::int64_t kRetryPauseMs = 100;

// One attempt at F_OFD_SETLK; returns the DOS number of the outcome.
std::uint16_t SetLock(int fd, short type, std::int64_t offset) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = 1;
  lock.l_pid = 0;  // required for OFD locks
  int rc = 0;
  do {
    rc = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return kDosOk;
  switch (errno) {
    case EAGAIN:
    case EACCES: return kDosLockViolation;
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP: return kDosInvalidFunction;
    default: return ErrnoToDos(errno);
  }
}

// Tries once, then after each 100 ms pause up to `retries` more times.
std::uint16_t WithRetries(Clock& clock, int retries, int fd, short type, std::int64_t offset) {
  std::uint16_t result = SetLock(fd, type, offset);
  for (int attempt = 0; result != kDosOk && attempt < retries; ++attempt) {
    clock.Sleep(kRetryPauseMs);
    result = SetLock(fd, type, offset);
  }
  return result;
}

}  // namespace

RegionLock::~RegionLock() { Close(); }

std::uint16_t RegionLock::Open(const std::string& host_path) {
  Close();
  const int fd = ::open(host_path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return ErrnoToDos(errno);
  fd_ = fd;
  return kDosOk;
}

std::uint16_t RegionLock::Lock(Clock& clock, int retries, std::int64_t offset) {
  if (fd_ < 0) return kDosBadHandle;
  const std::uint16_t result = WithRetries(clock, retries, fd_, F_WRLCK, offset);
  if (result == kDosOk) {
    held_ = true;
    held_offset_ = offset;
  }
  return result;
}

std::uint16_t RegionLock::Unlock(Clock& clock, int retries, std::int64_t offset) {
  if (fd_ < 0) return kDosBadHandle;
  const std::uint16_t result = WithRetries(clock, retries, fd_, F_UNLCK, offset);
  if (result == kDosOk && offset == held_offset_) held_ = false;
  return result;
}

void RegionLock::Close() {
  if (fd_ < 0) return;
  // Closing the lock's only descriptor would release the lock by itself;
  // the explicit unlock keeps the release visible in the code.
  if (held_) (void)SetLock(fd_, F_UNLCK, held_offset_);
  ::close(fd_);
  fd_ = -1;
  held_ = false;
}

}  // namespace ostrel

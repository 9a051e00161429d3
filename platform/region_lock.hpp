// The one-byte region lock that serialises writers of the Hudson message
// base: byte 407 of MSGINFO.BBS, just past its 406-byte record.
//
// The lock is an open-file-description lock (F_OFD_SETLK) on a descriptor of
// its own, which is what DOS emulators map DOS region locks to and which,
// unlike a POSIX record lock, survives closing other descriptors of the same
// file. A failed attempt is retried after 100 ms up to `retries` times; the
// result is the last DOS number (0 = locked). "Not supported" (ENOLCK,
// EINVAL, EOPNOTSUPP) is DOS failure 1.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.hpp"

namespace ostrel {

inline constexpr std::int64_t kMsgInfoLockOffset = 407;
inline constexpr int kLockRetries = 150;       // about 15 seconds
inline constexpr int kLockTestRetries = 15;    // start-up test

class RegionLock {
 public:
  RegionLock() = default;
  RegionLock(const RegionLock&) = delete;
  RegionLock& operator=(const RegionLock&) = delete;
  ~RegionLock();  // releases a held lock and closes the descriptor

  // Opens `host_path` read/write for the lock. Returns a DOS number.
  [[nodiscard]] std::uint16_t Open(const std::string& host_path);

  // Locks / unlocks one byte at `offset` with the retry rule.
  [[nodiscard]] std::uint16_t Lock(Clock& clock, int retries = kLockRetries,
                                   std::int64_t offset = kMsgInfoLockOffset);
  [[nodiscard]] std::uint16_t Unlock(Clock& clock, int retries = kLockRetries,
                                     std::int64_t offset = kMsgInfoLockOffset);

  [[nodiscard]] bool Held() const { return held_; }
  void Close();

 private:
  int fd_ = -1;
  bool held_ = false;
  std::int64_t held_offset_ = 0;
};

}  // namespace ostrel

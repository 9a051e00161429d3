// DirectoryWatch on inotify: the events of a name's removal and renaming
// are queued by the kernel before the call that made them returns, so a
// look that follows that call sees them.
#include "platform/directory_watch.hpp"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ostrel {

namespace {

// File systems whose every change goes through this machine's kernel (the
// magic numbers of statfs).
bool IsLocalFileSystem(const std::string& host_dir) {
  struct statfs fs {};
  if (::statfs(host_dir.c_str(), &fs) != 0) return false;
  switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0xEF53u:      // ext2, ext3, ext4
    case 0x58465342u:  // xfs
    case 0x9123683Eu:  // btrfs
    case 0x01021994u:  // tmpfs
    case 0xF2F52010u:  // f2fs
    case 0x2FC12FC1u:  // zfs
    case 0x794C7630u:  // overlayfs
      return true;
    default:
      return false;
  }
}

constexpr std::uint32_t kNameEvents =
    IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// Events after which the watch no longer sees every change.
constexpr std::uint32_t kLostEvents = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

bool DirectoryWatch::Start(const std::string& host_dir) {
  fd_.Reset();
  if (!IsLocalFileSystem(host_dir)) return false;
  UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd.Valid()) return false;
  if (::inotify_add_watch(fd.Get(), host_dir.c_str(), kNameEvents | IN_ONLYDIR) < 0) return false;
  fd_ = std::move(fd);
  return true;
}

bool DirectoryWatch::Changed() {
  if (!fd_.Valid()) return true;
  bool changed = false;
  bool lost = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      lost = true;
      break;
    }
    changed = true;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & kLostEvents) != 0) lost = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (lost) fd_.Reset();
  return changed || lost;
}

}  // namespace ostrel

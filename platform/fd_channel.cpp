// Non-blocking byte moving with timeouts, stall detection and drain over
// borrowed descriptors.
#include "platform/fd_channel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <string>

namespace ostrel {

namespace {

// The output queue gives no event when it empties, so a drain samples it.
constexpr int kDrainStepMs = 10;
// PurgeInput reads at most this much from a peer that keeps sending.
constexpr int kPurgeChunks = 256;

int ClampTimeout(std::int64_t ms) {
  if (ms < 0) return -1;
  return static_cast<int>(std::min<std::int64_t>(ms, INT_MAX));
}

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// write(2) without letting SIGPIPE end the program: the signal is blocked
// for the call and a SIGPIPE it raised is taken back, so a reader that went
// away shows as EPIPE. A SIGPIPE that was pending before is left alone.
long WriteWithoutSigpipe(int fd, const std::uint8_t* data, std::size_t size) {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t old_mask;
  ::pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  const long n = ::write(fd, data, size);
  const int err = errno;
  if (n < 0 && err == EPIPE && !was_pending) {
    const timespec no_wait{};
    while (::sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = err;
  return n;
}

}  // namespace

FdChannel::FdChannel(int input, int output, Clock& clock, std::int64_t stall_ms)
    : clock_(clock), stall_ms_(stall_ms) {
  input_.borrowed = input;
  output_.borrowed = output;
  Prepare(input_, O_RDONLY);
  Prepare(output_, O_WRONLY);
}

FdChannel::~FdChannel() {
  Restore(output_);
  Restore(input_);
}

void FdChannel::Prepare(End& end, int open_flags) {
  struct stat info {};
  if (::fstat(end.borrowed, &info) != 0) return;  // every call will report the loss
  end.socket = S_ISSOCK(info.st_mode);
  end.tty = ::isatty(end.borrowed) == 1;
  end.queued_output = end.tty;
  if (end.socket) {
    int domain = 0;
    socklen_t size = sizeof(domain);
    if (::getsockopt(end.borrowed, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0) {
      end.queued_output = domain == AF_INET || domain == AF_INET6;
    }
  }
  // Sockets take MSG_DONTWAIT per call. A regular file never blocks, and a
  // second open would lose the inherited file position.
  if (end.socket || S_ISREG(info.st_mode)) return;
  // The master side of a pseudo-terminal cannot be opened again: its path
  // is the multiplexer /dev/ptmx, which would give a new terminal.
  unsigned int pty_number = 0;
  const bool pty_master = ::ioctl(end.borrowed, TIOCGPTN, &pty_number) == 0;
  const std::string own_path = "/proc/self/fd/" + std::to_string(end.borrowed);
  const int twin = pty_master ? -1
                              : ::open(own_path.c_str(),
                                       open_flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (twin >= 0) {
    end.twin.Reset(twin);
    return;
  }
  const int flags = ::fcntl(end.borrowed, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return;
  if (::fcntl(end.borrowed, F_SETFL, flags | O_NONBLOCK) == 0) end.restore_flags = flags;
}

void FdChannel::Restore(End& end) {
  if (end.restore_flags >= 0) ::fcntl(end.borrowed, F_SETFL, end.restore_flags);
  end.restore_flags = -1;
}

long FdChannel::ReadOnce(std::span<std::uint8_t> buffer) const {
  if (input_.socket) return ::recv(input_.Io(), buffer.data(), buffer.size(), MSG_DONTWAIT);
  return ::read(input_.Io(), buffer.data(), buffer.size());
}

long FdChannel::WriteOnce(std::span<const std::uint8_t> bytes) const {
  if (output_.socket) {
    return ::send(output_.Io(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  return WriteWithoutSigpipe(output_.Io(), bytes.data(), bytes.size());
}

std::int64_t FdChannel::RemainingMs(std::int64_t deadline) const {
  return std::max<std::int64_t>(0, deadline - clock_.MonotonicMs());
}

ReadResult FdChannel::Read(std::span<std::uint8_t> buffer, std::int64_t timeout_ms) {
  if (lost_) return {LineStatus::kCarrierLost, 0};
  if (buffer.empty()) return {LineStatus::kTimeout, 0};
  // A look without waiting (the door does one per write) needs no clock.
  const std::int64_t deadline =
      timeout_ms > 0 ? clock_.MonotonicMs() + timeout_ms : 0;
  bool hang_up_seen = false;
  for (;;) {
    const long n = ReadOnce(buffer);
    if (n > 0) return {LineStatus::kOk, static_cast<std::size_t>(n)};
    if (n < 0 && errno == EINTR) continue;
    // End of file, or an error (EIO from a pty whose other side closed,
    // ECONNRESET, ...): the caller is gone. A hang-up with nothing left to
    // read ends it too, rather than spinning on poll.
    if (n == 0 || !WouldBlock(errno) || hang_up_seen) {
      lost_ = true;
      return {LineStatus::kCarrierLost, 0};
    }
    if (timeout_ms == 0) return {LineStatus::kTimeout, 0};
    const std::int64_t wait = timeout_ms < 0 ? -1 : RemainingMs(deadline);
    if (timeout_ms >= 0 && wait == 0) return {LineStatus::kTimeout, 0};
    pollfd watch{input_.Io(), POLLIN | POLLRDHUP, 0};
    const int ready = ::poll(&watch, 1, ClampTimeout(wait));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (watch.revents & POLLNVAL) != 0) {
      lost_ = true;
      return {LineStatus::kCarrierLost, 0};
    }
    if (ready == 0) return {LineStatus::kTimeout, 0};
    hang_up_seen = (watch.revents & (POLLHUP | POLLERR)) != 0 && (watch.revents & POLLIN) == 0;
  }
}

LineStatus FdChannel::Write(std::span<const std::uint8_t> bytes) {
  if (lost_) return LineStatus::kCarrierLost;
  if (stalled_) return LineStatus::kOutputStalled;
  std::int64_t last_progress = clock_.MonotonicMs();
  bool hang_up_seen = false;
  while (!bytes.empty()) {
    const long n = WriteOnce(bytes);
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      last_progress = clock_.MonotonicMs();
      hang_up_seen = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || !WouldBlock(errno) || hang_up_seen) {  // EPIPE, EIO, ECONNRESET ...
      lost_ = true;
      return LineStatus::kCarrierLost;
    }
    const std::int64_t wait = stall_ms_ - (clock_.MonotonicMs() - last_progress);
    if (wait <= 0) {
      stalled_ = true;
      return LineStatus::kOutputStalled;
    }
    pollfd watch{output_.Io(), POLLOUT, 0};
    const int ready = ::poll(&watch, 1, ClampTimeout(wait));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (watch.revents & POLLNVAL) != 0) {
      lost_ = true;
      return LineStatus::kCarrierLost;
    }
    if (ready == 0) {
      stalled_ = true;
      return LineStatus::kOutputStalled;
    }
    hang_up_seen = (watch.revents & (POLLHUP | POLLERR)) != 0 && (watch.revents & POLLOUT) == 0;
  }
  return LineStatus::kOk;
}

bool FdChannel::PeerPresent() {
  if (lost_) return false;
  pollfd watch{input_.Io(), POLLIN | POLLRDHUP, 0};
  if (::poll(&watch, 1, 0) > 0) {
    if ((watch.revents & POLLNVAL) != 0) lost_ = true;
    if ((watch.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0) {
      // Gone, but what it sent last is still to be read: keep the line
      // until the reads reach the end.
      int pending = 0;
      if (::ioctl(input_.Io(), FIONREAD, &pending) != 0 || pending <= 0) lost_ = true;
    }
  }
  if (!lost_ && output_.borrowed != input_.borrowed) {
    pollfd out{output_.Io(), POLLOUT, 0};
    if (::poll(&out, 1, 0) > 0 && (out.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      lost_ = true;  // nobody reads what the door writes any more
    }
  }
  return !lost_;
}

LineStatus FdChannel::Drain() {
  if (lost_) return LineStatus::kCarrierLost;
  if (stalled_) return LineStatus::kOutputStalled;
  // Bytes in a pipe, a file or a local socket already sit where the reader
  // will find them, and stay there when this side closes.
  if (!output_.queued_output) return LineStatus::kOk;
  int last_queued = -1;
  std::int64_t idle_ms = 0;
  for (;;) {
    int queued = 0;
    // TIOCOUTQ on a terminal: bytes not yet sent; on a TCP socket (where it
    // is SIOCOUTQ): bytes the peer has not yet acknowledged.
    if (::ioctl(output_.Io(), TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    if (!PeerPresent()) return LineStatus::kCarrierLost;
    if (last_queued < 0 || queued < last_queued) {
      idle_ms = 0;
    } else {
      idle_ms += kDrainStepMs;
    }
    last_queued = queued;
    if (idle_ms >= stall_ms_) {
      stalled_ = true;
      return LineStatus::kOutputStalled;
    }
    ::poll(nullptr, 0, kDrainStepMs);
  }
  if (output_.tty) {
    // What is left is at most the UART's transmit FIFO, which the driver
    // sends out within a bounded time.
    while (::tcdrain(output_.Io()) != 0 && errno == EINTR) {
    }
  }
  return LineStatus::kOk;
}

void FdChannel::PurgeInput() {
  if (lost_) return;
  if (input_.tty) {
    ::tcflush(input_.Io(), TCIFLUSH);
    return;
  }
  std::array<std::uint8_t, 4096> scratch{};
  for (int chunk = 0; chunk < kPurgeChunks; ++chunk) {
    const long n = ReadOnce(scratch);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || !WouldBlock(errno)) lost_ = true;
    return;
  }
}

void FdChannel::HangUp() {
  if (output_.socket) ::shutdown(output_.borrowed, SHUT_RDWR);
  if (input_.socket && input_.borrowed != output_.borrowed) ::shutdown(input_.borrowed, SHUT_RDWR);
  lost_ = true;
}

}  // namespace ostrel

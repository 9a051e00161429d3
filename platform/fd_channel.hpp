// The byte mover under every kind of line: non-blocking reads and writes on
// a pair of descriptors (the same one twice for a socket or a serial port),
// with timeouts, stall detection, drain and the sticky lost state.
//
// The descriptors are borrowed: they stay open and in the mode they had,
// because the process that started the door and any child program it runs
// share them. For its own I/O the channel uses a private non-blocking
// description of the same file instead (a second open of /proc/self/fd/N for
// ttys and pipes; per-call MSG_DONTWAIT on sockets). Only when neither is
// possible does it set O_NONBLOCK on the borrowed descriptor, and it puts
// the old flags back when it goes.
//
// States: open (reads and writes work); output stalled (writes and drains
// fail at once, reads still work); lost (every call fails at once). Lost is
// entered on end of file, a hang-up or error from the descriptor, or when
// the owner calls MarkLost; nothing leaves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/clock.hpp"
#include "platform/line.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel {

class FdChannel {
 public:
  // `input` and `output` may be the same descriptor.
  FdChannel(int input, int output, Clock& clock, std::int64_t stall_ms);
  FdChannel(const FdChannel&) = delete;
  FdChannel& operator=(const FdChannel&) = delete;
  ~FdChannel();

  [[nodiscard]] ReadResult Read(std::span<std::uint8_t> buffer, std::int64_t timeout_ms);
  [[nodiscard]] LineStatus Write(std::span<const std::uint8_t> bytes);

  // True while the peer is there. A peer that has gone but whose last bytes
  // are still waiting to be read counts as there until they are read.
  [[nodiscard]] bool PeerPresent();

  [[nodiscard]] LineStatus Drain();
  void PurgeInput();

  // Ends the connection from this side: a socket is shut down for writing
  // (the peer sees end of file after the last byte); the channel is lost.
  void HangUp();

  void MarkLost() { lost_ = true; }
  [[nodiscard]] bool Lost() const { return lost_; }

  [[nodiscard]] int InputFd() const { return input_.borrowed; }
  [[nodiscard]] int OutputFd() const { return output_.borrowed; }
  [[nodiscard]] bool OutputIsSocket() const { return output_.socket; }

 private:
  // One direction: the borrowed descriptor and how the channel does
  // non-blocking I/O on it.
  struct End {
    int borrowed = -1;
    UniqueFd twin;             // private non-blocking description, if made
    int restore_flags = -1;    // old file status flags, when O_NONBLOCK was forced
    bool socket = false;
    bool tty = false;
    // Whether written bytes wait in a queue on this side until the peer has
    // them (a terminal's output queue, a network socket's unacknowledged
    // bytes) - the queue a drain waits on.
    bool queued_output = false;
    [[nodiscard]] int Io() const { return twin.Valid() ? twin.Get() : borrowed; }
  };

  static void Prepare(End& end, int open_flags);
  static void Restore(End& end);

  // One non-blocking attempt; returns bytes moved, 0 for end of file, or -1
  // with errno set.
  [[nodiscard]] long ReadOnce(std::span<std::uint8_t> buffer) const;
  [[nodiscard]] long WriteOnce(std::span<const std::uint8_t> bytes) const;

  [[nodiscard]] std::int64_t RemainingMs(std::int64_t deadline) const;

  End input_;
  End output_;
  Clock& clock_;
  std::int64_t stall_ms_;
  bool lost_ = false;
  bool stalled_ = false;
};

}  // namespace ostrel

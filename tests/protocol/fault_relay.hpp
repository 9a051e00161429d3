// A relay thread between two descriptors (socket ends or a pty master) that
// passes bytes both ways and, by a seeded plan per direction, flips or drops
// some of them, or cuts the connection after a number of bytes (the peer's
// carrier drops). With empty plans it is a plain bridge, e.g. between a pty
// our engine sits on and the socket of an lrzsz program.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <span>
#include <thread>
#include <vector>

namespace ostrel::test {

struct FaultPlan {
  std::uint32_t seed = 1;
  int flip_one_in = 0;           // each byte flipped with odds 1:N (0 = never)
  int drop_one_in = 0;           // each byte dropped with odds 1:N (0 = never)
  std::int64_t clean_first = 0;  // bytes passed untouched before any fault
  int max_faults = -1;           // faults in all (-1 = no limit)
  std::int64_t cut_after = -1;   // after this many bytes the connection ends (-1 = never)
};

// A pty's slave loses what it has not read yet when the master closes, so a
// bridge to a pty lets the last bytes be read before it passes an end on.
inline constexpr int kPtyLingerMs = 300;

class FaultRelay {
 public:
  // The relay owns `a` and `b` and closes them when it stops. A socket is
  // also shut down, so that a dup held elsewhere ends with it.
  FaultRelay(int a, int b, FaultPlan a_to_b = {}, FaultPlan b_to_a = {}, int linger_ms = 0)
      : linger_ms_(linger_ms),
        ends_{a, b},
        plans_{a_to_b, b_to_a},
        rngs_{std::mt19937(a_to_b.seed), std::mt19937(b_to_a.seed)} {
    for (int fd : ends_) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
  }
  FaultRelay(const FaultRelay&) = delete;
  FaultRelay& operator=(const FaultRelay&) = delete;
  ~FaultRelay() {
    stop_ = true;
    thread_.join();
    CloseBoth();
  }

  // Faults made so far in both directions.
  [[nodiscard]] int faults() const { return faults_; }

 private:
  void Run() {
    std::array<std::uint8_t, 4096> buffer{};
    while (!stop_ && !closed_) {
      pollfd fds[2] = {{ends_[0], POLLIN, 0}, {ends_[1], POLLIN, 0}};
      if (::poll(fds, 2, 20) <= 0) continue;
      for (int from = 0; from < 2 && !closed_; ++from) {
        if (fds[from].revents == 0) continue;
        const ssize_t n = ::read(ends_[from], buffer.data(), buffer.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {  // end of file, or a pty whose other side is gone
          for (int waited = 0; waited < linger_ms_ && !stop_; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          CloseBoth();
          break;
        }
        Pass(from, std::span(buffer).first(static_cast<std::size_t>(n)));
      }
    }
  }

  void Pass(int from, std::span<std::uint8_t> bytes) {
    FaultPlan& plan = plans_[from];
    std::mt19937& rng = rngs_[from];
    std::vector<std::uint8_t> out;
    for (std::uint8_t byte : bytes) {
      if (plan.cut_after >= 0 && passed_[from] >= plan.cut_after) {
        Send(1 - from, out);
        CloseBoth();
        return;
      }
      ++passed_[from];
      const bool may_fault = passed_[from] > plan.clean_first && plan.max_faults != 0;
      if (may_fault && plan.drop_one_in > 0 && rng() % plan.drop_one_in == 0) {
        Count(plan);
        continue;
      }
      if (may_fault && plan.flip_one_in > 0 && rng() % plan.flip_one_in == 0) {
        Count(plan);
        byte ^= static_cast<std::uint8_t>(1 + rng() % 255);
      }
      out.push_back(byte);
    }
    Send(1 - from, out);
  }

  void Count(FaultPlan& plan) {
    ++faults_;
    if (plan.max_faults > 0) --plan.max_faults;
  }

  void Send(int to, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !stop_) {
      // A socket whose peer has gone must not raise SIGPIPE in the tests.
      ssize_t n = ::send(ends_[to], bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == ENOTSOCK)
        n = ::write(ends_[to], bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd out{ends_[to], POLLOUT, 0};
        (void)::poll(&out, 1, 20);
      } else {
        CloseBoth();
        return;
      }
    }
  }

  void CloseBoth() {
    if (closed_) return;
    closed_ = true;
    for (int fd : ends_) {
      ::shutdown(fd, SHUT_RDWR);  // fails harmlessly on a pty
      ::close(fd);
    }
  }

  const int linger_ms_;
  std::array<int, 2> ends_;
  std::array<FaultPlan, 2> plans_;
  std::array<std::mt19937, 2> rngs_;
  std::array<std::int64_t, 2> passed_{};
  std::atomic<bool> stop_{false};
  std::atomic<bool> closed_{false};
  std::atomic<int> faults_{0};
  std::thread thread_;
};

}  // namespace ostrel::test

// Descriptor pairs and blocking helpers for the line tests: a pty, a pipe,
// a socket pair and a TCP connection on 127.0.0.1, each closing what it
// holds, plus reads with a time limit so that a fault fails a test instead
// of hanging it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/unique_fd.hpp"

namespace ostrel::test {

// Bytes 0x00..0xFF in order.
inline std::vector<std::uint8_t> AllByteValues() {
  std::vector<std::uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return bytes;
}

inline std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

struct Pty {
  UniqueFd master;
  UniqueFd slave;
  std::string slave_path;
  Pty() {
    int m = -1;
    int s = -1;
    char name[128] = {};
    if (::openpty(&m, &s, name, nullptr, nullptr) != 0) std::abort();
    master.Reset(m);
    slave.Reset(s);
    slave_path = name;
  }
};

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    read_end.Reset(fds[0]);
    write_end.Reset(fds[1]);
  }
};

struct SocketPair {
  UniqueFd ours;
  UniqueFd peer;
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    ours.Reset(fds[0]);
    peer.Reset(fds[1]);
  }
};

// A TCP connection over the loopback interface: `server` is the accepted
// socket (the door's side), `client` the caller's.
struct TcpPair {
  UniqueFd server;
  UniqueFd client;
  TcpPair() {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t length = sizeof(address);
    if (!listener.Valid() || ::bind(listener.Get(), generic, sizeof(address)) != 0 ||
        ::listen(listener.Get(), 1) != 0 ||
        ::getsockname(listener.Get(), generic, &length) != 0) {
      std::abort();
    }
    client.Reset(::socket(AF_INET, SOCK_STREAM, 0));
    if (::connect(client.Get(), generic, sizeof(address)) != 0) std::abort();
    server.Reset(::accept(listener.Get(), nullptr, nullptr));
    if (!server.Valid()) std::abort();
  }
};

inline void WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

// Reads until `count` bytes have come, end of file, or `limit_ms` passed.
inline std::vector<std::uint8_t> ReadFor(int fd, std::size_t count, int limit_ms = 2000) {
  std::vector<std::uint8_t> got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (got.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) break;
    std::uint8_t chunk[4096];
    const std::size_t want = std::min(sizeof(chunk), count - got.size());
    const long n = ::read(fd, chunk, want);
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
  }
  return got;
}

}  // namespace ostrel::test

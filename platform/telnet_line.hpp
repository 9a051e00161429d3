// The caller on an inherited TCP socket on which the door itself speaks
// telnet ("telnet:N"): the board hands over the raw connection and the line
// negotiates, escapes and unescapes through a TelnetCodec.
//
// The opening negotiation is sent when the line is made. The peer's
// negotiation is answered from inside Read and PurgeInput; a read that
// brings only negotiation keeps waiting for data until its time is up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.hpp"
#include "platform/fd_channel.hpp"
#include "platform/line.hpp"
#include "platform/telnet_codec.hpp"

namespace ostrel {

class TelnetLine final : public Line {
 public:
  TelnetLine(int socket, Clock& clock, std::int64_t stall_ms);

  [[nodiscard]] LineStatus Write(std::span<const std::uint8_t> bytes) override;
  using Line::Write;
  [[nodiscard]] ReadResult Read(std::span<std::uint8_t> buffer, std::int64_t timeout_ms) override;
  [[nodiscard]] bool Carrier() override;
  [[nodiscard]] LineStatus Drain() override;
  void PurgeInput() override;
  // Drains, then shuts the connection down. `low_ms` is not waited.
  void DropDtr(std::int64_t low_ms) override;
  // None: a child program would see raw telnet.
  [[nodiscard]] std::optional<LineDescriptors> Descriptors() const override {
    return std::nullopt;
  }
  [[nodiscard]] std::string Describe() const override;

  [[nodiscard]] const TelnetCodec& Codec() const { return codec_; }

 private:
  // Decodes what was read; sends the answers; returns the data bytes.
  std::vector<std::uint8_t> Take(std::span<const std::uint8_t> raw);

  FdChannel channel_;
  TelnetCodec codec_;
  Clock& clock_;
  int socket_;
};

}  // namespace ostrel

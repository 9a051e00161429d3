// Telnet on the caller's line, as a pure codec: bytes in, bytes out, no I/O.
//
// The door is the telnet server. It opens with
//   IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD, IAC WILL BINARY,
//   IAC DO BINARY, IAC DO SUPPRESS-GO-AHEAD
// and answers the peer's requests: options it supports are agreed to once,
// everything else is refused, and an answer that only confirms the current
// state gets no reply, so negotiation can never loop.
//
// Options this side performs: ECHO (0x01), SUPPRESS-GO-AHEAD (0x03), BINARY
// (0x00). Options it accepts from the peer: BINARY, SUPPRESS-GO-AHEAD.
//
// Input: IAC IAC is a data byte 0xFF; other commands and subnegotiations
// (IAC SB ... IAC SE) are removed, also when split across reads. While the
// peer does not send in BINARY mode, its Enter arrives as CR NUL or CR LF
// and becomes a lone CR. In BINARY mode every byte is data, so uploads stay
// intact.
//
// Output: 0xFF is doubled. While this side does not send in BINARY mode, a
// CR that is not followed by LF goes out as CR NUL, as the network virtual
// terminal requires.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ostrel {

namespace telnet {
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetCodec {
 public:
  // The opening negotiation. Marks the options asked for as requested, so
  // the peer's agreement is not answered again.
  [[nodiscard]] std::vector<std::uint8_t> Opening();

  // Decodes bytes from the peer: data bytes are appended to `data`, the
  // answers to its negotiation to `replies` (to be sent back as they are).
  void Decode(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& data,
              std::vector<std::uint8_t>& replies);

  // Encodes data for the peer, appending to `out`.
  void Encode(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out) const;

  // Whether an option is in force on this side (WILL agreed) or on the
  // peer's side (DO agreed).
  [[nodiscard]] bool LocalEnabled(std::uint8_t option) const;
  [[nodiscard]] bool RemoteEnabled(std::uint8_t option) const;

 private:
  enum class OptionState : std::uint8_t { kNo, kYes, kRequested };
  enum class InputState : std::uint8_t {
    kData,        // plain data
    kIac,         // after IAC
    kOption,      // after IAC WILL/WONT/DO/DONT: the option byte comes next
    kSub,         // inside IAC SB ...
    kSubIac,      // after IAC inside a subnegotiation
  };

  void Negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies);
  void Command(std::uint8_t byte);
  void Data(std::uint8_t byte, std::vector<std::uint8_t>& data);

  std::array<OptionState, 256> local_{};   // this side's options (WILL/WONT)
  std::array<OptionState, 256> remote_{};  // the peer's options (DO/DONT)
  InputState state_ = InputState::kData;
  std::uint8_t verb_ = 0;
  bool after_cr_ = false;  // last data byte was CR (for CR NUL / CR LF)
};

}  // namespace ostrel

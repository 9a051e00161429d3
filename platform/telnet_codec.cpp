// The telnet codec: option negotiation and the data byte rules.
#include "platform/telnet_codec.hpp"

namespace ostrel {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kNul = 0x00;

// The options this side agrees to perform when the peer sends DO; a DO for any other option gets
// WONT.
bool LocalSupported(std::uint8_t option) {
  return option == telnet::kEcho || option == telnet::kSuppressGoAhead ||
         option == telnet::kBinary;
}

// The options accepted when the peer sends WILL; a WILL ECHO from the peer, for example, is
// refused with DONT.
bool RemoteSupported(std::uint8_t option) {
  return option == telnet::kBinary || option == telnet::kSuppressGoAhead;
}

// Appends one three-byte command, IAC verb option; WILL ECHO, for example, becomes 255 251 1.
void Send(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option) {
  out.push_back(telnet::kIac);
  out.push_back(verb);
  out.push_back(option);
}

}  // namespace

// Each option is marked kRequested before the peer answers, so that Negotiate treats the peer's
// agreement as an answer and sends nothing back.
std::vector<std::uint8_t> TelnetCodec::Opening() {
  std::vector<std::uint8_t> out;
  for (std::uint8_t option : {telnet::kEcho, telnet::kSuppressGoAhead, telnet::kBinary}) {
    local_[option] = OptionState::kRequested;
    Send(out, telnet::kWill, option);
  }
  for (std::uint8_t option : {telnet::kBinary, telnet::kSuppressGoAhead}) {
    remote_[option] = OptionState::kRequested;
    Send(out, telnet::kDo, option);
  }
  return out;
}

bool TelnetCodec::LocalEnabled(std::uint8_t option) const {
  return local_[option] == OptionState::kYes;
}

bool TelnetCodec::RemoteEnabled(std::uint8_t option) const {
  return remote_[option] == OptionState::kYes;
}

// Agreement is given once; a request for what is already in force, or an
// answer to our own request, gets no reply.
void TelnetCodec::Negotiate(std::uint8_t verb, std::uint8_t option,
                            std::vector<std::uint8_t>& replies) {
  // WILL and WONT speak about the peer's side, so they use remote_ and are answered with DO or
  // DONT; DO and DONT speak about this side, so they use local_ and are answered with WILL or
  // WONT.
  const bool about_peer = verb == telnet::kWill || verb == telnet::kWont;
  OptionState& state = about_peer ? remote_[option] : local_[option];
  const bool supported = about_peer ? RemoteSupported(option) : LocalSupported(option);
  const std::uint8_t agree = about_peer ? telnet::kDo : telnet::kWill;
  const std::uint8_t refuse = about_peer ? telnet::kDont : telnet::kWont;
  const bool enable = verb == telnet::kWill || verb == telnet::kDo;

  if (enable) {
    if (!supported) {
      Send(replies, refuse, option);
      return;
    }
    // Only a state of kNo makes this a new request that needs agreeing. From kRequested or kYes
    // the change is silent: after Opening, the peer's DO ECHO only turns local_ for ECHO to kYes.
    if (state == OptionState::kNo) Send(replies, agree, option);
    state = OptionState::kYes;
    return;
  }
  // WONT or DONT: always accepted; acknowledged only when it changes what
  // was in force.
  if (state == OptionState::kYes) Send(replies, refuse, option);
  // A refusal also clears kRequested, so a later enable from the peer counts as a fresh request
  // and gets an agreement.
  state = OptionState::kNo;
}

// A command byte after IAC (IAC IAC is handled as data by the caller).
void TelnetCodec::Command(std::uint8_t byte) {
  switch (byte) {
    case telnet::kWill:
    case telnet::kWont:
    case telnet::kDo:
    case telnet::kDont:
      verb_ = byte;
      state_ = InputState::kOption;
      return;
    case telnet::kSb:
      state_ = InputState::kSub;
      return;
    default:  // NOP, GA, AYT, DM, a stray SE ...: removed
      state_ = InputState::kData;
      return;
  }
}

void TelnetCodec::Data(std::uint8_t byte, std::vector<std::uint8_t>& data) {
  // A NUL or LF right after CR is dropped only while the peer is not in BINARY, so CR LF and CR
  // NUL both arrive as CR. after_cr_ lives in the codec, so the pair may also be split across
  // Decode calls.
  const bool drop = after_cr_ && !RemoteEnabled(telnet::kBinary) && (byte == kNul || byte == kLf);
  after_cr_ = byte == kCr;
  if (drop) {
    after_cr_ = false;
    return;
  }
  data.push_back(byte);
}

void TelnetCodec::Decode(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& data,
                         std::vector<std::uint8_t>& replies) {
  for (std::uint8_t byte : input) {
    switch (state_) {
      case InputState::kData:
        // state_ is kept between Decode calls, so a command split across reads resumes in the
        // right state.
        if (byte == telnet::kIac) {
          state_ = InputState::kIac;
        } else {
          Data(byte, data);
        }
        break;
      case InputState::kIac:
        if (byte == telnet::kIac) {
          state_ = InputState::kData;
          Data(byte, data);
        } else {
          Command(byte);
        }
        break;
      case InputState::kOption:
        state_ = InputState::kData;
        Negotiate(verb_, byte, replies);
        break;
      case InputState::kSub:
        // Subnegotiation bytes are discarded; only IAC can lead out.
        if (byte == telnet::kIac) state_ = InputState::kSubIac;
        break;
      case InputState::kSubIac:
        if (byte == telnet::kSe) {
          state_ = InputState::kData;
        } else if (byte == telnet::kIac) {
          state_ = InputState::kSub;  // a doubled 0xFF inside the subnegotiation
        } else {
          Command(byte);  // an unterminated subnegotiation ends at the next command
        }
        break;
    }
  }
}

void TelnetCodec::Encode(std::span<const std::uint8_t> input,
                         std::vector<std::uint8_t>& out) const {
  const bool binary = LocalEnabled(telnet::kBinary);
  // Reserves room for the input plus an eighth more for doubled IAC bytes and added NULs.
  out.reserve(out.size() + input.size() + input.size() / 8);
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::uint8_t byte = input[i];
    out.push_back(byte);
    if (byte == telnet::kIac) {
      out.push_back(telnet::kIac);
    } else if (byte == kCr && !binary && (i + 1 == input.size() || input[i + 1] != kLf)) {
      out.push_back(kNul);
    }
  }
}

}  // namespace ostrel

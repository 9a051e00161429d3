// The telnet codec by byte tables: the opening, the data rules in NVT and
// in BINARY mode (whole and split at every position), the answers to the
// peer's negotiation, that two codecs settle without looping, and output.
#include "platform/telnet_codec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Short local names for the codec's own constants; TTYPE and NAWS stand for options the codec is
// expected to refuse, and NOP, GA and AYT for commands it should drop from the data.
constexpr std::uint8_t IAC = telnet::kIac;
constexpr std::uint8_t WILL = telnet::kWill;
constexpr std::uint8_t WONT = telnet::kWont;
constexpr std::uint8_t DO = telnet::kDo;
constexpr std::uint8_t DONT = telnet::kDont;
constexpr std::uint8_t SB = telnet::kSb;
constexpr std::uint8_t SE = telnet::kSe;
constexpr std::uint8_t BINARY = telnet::kBinary;
constexpr std::uint8_t ECHO_ = telnet::kEcho;
constexpr std::uint8_t SGA = telnet::kSuppressGoAhead;
constexpr std::uint8_t TTYPE = 24;
constexpr std::uint8_t NAWS = 31;
constexpr std::uint8_t NOP = 241;
constexpr std::uint8_t GA = 249;
constexpr std::uint8_t AYT = 246;

// The peer's answers to the opening when it agrees to everything.
const Bytes kPeerAgrees = {IAC, DO, ECHO_, IAC, DO, SGA, IAC, DO, BINARY,
                           IAC, WILL, BINARY, IAC, WILL, SGA};

// Sends the opening and discards it; with binary set, it also feeds the peer's full agreement so
// BINARY is in force both ways. Without it, the codec keeps its requests pending and stays in NVT
// rules.
TelnetCodec OpenedCodec(bool binary) {
  TelnetCodec codec;
  (void)codec.Opening();
  if (binary) {
    Bytes data, replies;
    codec.Decode(kPeerAgrees, data, replies);
  }
  return codec;
}

TEST(TelnetCodecTest, OpeningOffersEchoSgaBinaryAndAsksForBinaryAndSga) {
  TelnetCodec codec;
  EXPECT_EQ(codec.Opening(), (Bytes{IAC, WILL, ECHO_, IAC, WILL, SGA, IAC, WILL, BINARY,
                                    IAC, DO, BINARY, IAC, DO, SGA}));
  // Nothing is in force until the peer agrees; its agreement is not answered.
  EXPECT_FALSE(codec.LocalEnabled(ECHO_));
  Bytes data, replies;
  // Each of the peer's answers matches a request from the opening, so decoding them yields no data
  // and no replies.
  codec.Decode(kPeerAgrees, data, replies);
  EXPECT_TRUE(data.empty());
  EXPECT_TRUE(replies.empty());
  for (std::uint8_t option : {ECHO_, SGA, BINARY}) EXPECT_TRUE(codec.LocalEnabled(option));
  for (std::uint8_t option : {BINARY, SGA}) EXPECT_TRUE(codec.RemoteEnabled(option));
}

TEST(TelnetCodecTest, InputDataRulesWholeAndSplitAnywhere) {
  struct Case {
    const char* name;
    bool binary;
    Bytes input;
    Bytes data;
  };
  const Case cases[] = {
      {"plain", false, {'a', 'b', 'c'}, {'a', 'b', 'c'}},
      {"doubled 0xFF", false, {'a', IAC, IAC, 'b'}, {'a', 0xFF, 'b'}},
      {"commands removed", false, {'a', IAC, NOP, 'b', IAC, GA, IAC, AYT, 'c'}, {'a', 'b', 'c'}},
      {"subnegotiation removed", false,
       {'x', IAC, SB, TTYPE, 0, 'v', 't', '1', '0', '0', IAC, SE, 'y'}, {'x', 'y'}},
      {"0xFF inside a subnegotiation", false,
       {IAC, SB, NAWS, 0, IAC, IAC, 0, 25, IAC, SE, 'z'}, {'z'}},
      {"subnegotiation cut short by a command", false,
       {IAC, SB, TTYPE, 1, IAC, NOP, 'q'}, {'q'}},
      {"CR NUL is Enter", false, {'a', '\r', 0, 'b'}, {'a', '\r', 'b'}},
      {"CR LF is Enter", false, {'a', '\r', '\n', 'b'}, {'a', '\r', 'b'}},
      {"lone CR", false, {'\r', 'b'}, {'\r', 'b'}},
      {"CR CR NUL", false, {'\r', '\r', 0}, {'\r', '\r'}},
      {"LF and NUL alone stay", false, {'\n', 0, 'a'}, {'\n', 0, 'a'}},
      {"binary keeps CR NUL", true, {'\r', 0, '\r', '\n'}, {'\r', 0, '\r', '\n'}},
      {"binary doubled 0xFF", true, {IAC, IAC, 0, IAC, IAC}, {0xFF, 0, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Split runs from 0 to the full size inclusive, so one of the two Decode calls may get an
    // empty span. Each split uses a fresh codec, so the codec must carry partial state across
    // calls. For example, in the "CR NUL" case a split at 2 gives {'a', CR} and then {NUL, 'b'},
    // and the result must still be a, CR, b.
    for (std::size_t split = 0; split <= c.input.size(); ++split) {
      TelnetCodec codec = OpenedCodec(c.binary);
      Bytes data, replies;
      // Both calls write into the same data vector, and the expectation is the whole result, so
      // Decode must append rather than replace.
      codec.Decode(std::span(c.input).first(split), data, replies);
      codec.Decode(std::span(c.input).subspan(split), data, replies);
      EXPECT_EQ(data, c.data) << "split at " << split;
    }
  }
}

TEST(TelnetCodecTest, EveryByteValuePassesInBinaryMode) {
  TelnetCodec codec = OpenedCodec(true);
  Bytes all, wire;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  codec.Encode(all, wire);
  // 256 byte values plus one extra IAC to double 0xFF gives 257 bytes on the wire.
  EXPECT_EQ(wire.size(), 257u);
  Bytes data, replies;
  codec.Decode(wire, data, replies);
  EXPECT_EQ(data, all);
  EXPECT_TRUE(replies.empty());
}

TEST(TelnetCodecTest, AnswersToThePeersNegotiation) {
  struct Case {
    const char* name;
    // When false, only the opening has been sent, so the codec's own requests are still pending
    // when the case input arrives.
    bool agreed;    // the peer agreed to the opening first
    Bytes input;
    Bytes replies;
  };
  const Case cases[] = {
      {"unsupported DO refused", true, {IAC, DO, TTYPE}, {IAC, WONT, TTYPE}},
      {"unsupported WILL refused", true, {IAC, WILL, NAWS}, {IAC, DONT, NAWS}},
      {"peer may not echo", true, {IAC, WILL, ECHO_}, {IAC, DONT, ECHO_}},
      {"repeat of an agreed DO", true, {IAC, DO, ECHO_, IAC, DO, BINARY}, {}},
      {"repeat of an agreed WILL", true, {IAC, WILL, BINARY}, {}},
      {"DONT of an agreed option", true, {IAC, DONT, BINARY}, {IAC, WONT, BINARY}},
      {"DONT twice is answered once", true, {IAC, DONT, ECHO_, IAC, DONT, ECHO_},
       {IAC, WONT, ECHO_}},
      {"WONT of an agreed option", true, {IAC, WONT, SGA}, {IAC, DONT, SGA}},
      {"refusal of our request", false, {IAC, WONT, BINARY, IAC, DONT, ECHO_}, {}},
      {"WONT/DONT of what is off", true, {IAC, WONT, TTYPE, IAC, DONT, NAWS}, {}},
      {"agreement after a refusal is asked again", false,
       {IAC, DONT, BINARY, IAC, DO, BINARY}, {IAC, WILL, BINARY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh codec per case keeps the option state of one case out of the next.
    TelnetCodec codec = OpenedCodec(c.agreed);
    Bytes data, replies;
    codec.Decode(c.input, data, replies);
    EXPECT_EQ(replies, c.replies);
    EXPECT_TRUE(data.empty());
  }
}

// The door's opening goes to a second codec. The peer's replies go back to the door, and the
// door's replies become the next bytes sent to the peer. The ASSERT caps the exchange at three
// rounds.
TEST(TelnetCodecTest, TwoCodecsSettleWithoutLooping) {
  // The peer is a codec too, which has no opening of its own and refuses
  // ECHO: its answers go back and forth until neither side sends anything.
  TelnetCodec door;
  TelnetCodec peer;
  Bytes to_peer = door.Opening();
  int rounds = 0;
  while (!to_peer.empty()) {
    ASSERT_LT(++rounds, 4) << "negotiation does not settle";
    // Data is shared by both Decode calls, so the check below covers both sides carrying no data.
    Bytes data, to_door, back;
    peer.Decode(to_peer, data, to_door);
    door.Decode(to_door, data, back);
    EXPECT_TRUE(data.empty());
    to_peer = back;
  }
  // ECHO is not checked, because the peer codec refuses to let the door echo.
  EXPECT_TRUE(door.LocalEnabled(BINARY));
  EXPECT_TRUE(door.RemoteEnabled(BINARY));
  EXPECT_TRUE(door.LocalEnabled(SGA));
}

// With binary false, the codec has no agreement and applies NVT output rules. A lone CR gains a
// NUL and CR LF passes unchanged. In binary mode only 0xFF is doubled.
TEST(TelnetCodecTest, OutputDoublesFfAndPadsALoneCrOutsideBinary) {
  struct Case {
    const char* name;
    bool binary;
    Bytes input;
    Bytes wire;
  };
  const Case cases[] = {
      {"0xFF doubled", true, {'a', 0xFF, 'b', 0xFF}, {'a', IAC, IAC, 'b', IAC, IAC}},
      {"CR LF as it is", false, {'h', '\r', '\n'}, {'h', '\r', '\n'}},
      {"lone CR gets NUL", false, {'\r', 'x', '\r'}, {'\r', 0, 'x', '\r', 0}},
      {"binary CR stays lone", true, {'\r', 'x'}, {'\r', 'x'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The codec is const here, so Encode must be callable without changing the codec's state.
    const TelnetCodec codec = OpenedCodec(c.binary);
    Bytes wire;
    codec.Encode(c.input, wire);
    EXPECT_EQ(wire, c.wire);
  }
}

}  // namespace
}  // namespace ostrel

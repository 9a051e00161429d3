// The telnet line on a real TCP connection over 127.0.0.1, with a small
// telnet client on the other end: the opening seen, the client's agreement
// not answered again, every byte value intact both ways with 0xFF doubled
// on the wire, refusals, carrier loss and hang-up.
#include "platform/telnet_line.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

#include "platform/line.hpp"
#include "platform/telnet_codec.hpp"
#include "tests/platform/line_fixture.hpp"

namespace ostrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::AllByteValues;
using test::ReadFor;
using test::TcpPair;
using test::WriteAll;

constexpr std::uint8_t IAC = telnet::kIac;
constexpr std::uint8_t WILL = telnet::kWill;
constexpr std::uint8_t WONT = telnet::kWont;
constexpr std::uint8_t DO = telnet::kDo;
constexpr std::uint8_t DONT = telnet::kDont;
constexpr std::uint8_t BINARY = telnet::kBinary;
constexpr std::uint8_t ECHO_ = telnet::kEcho;
constexpr std::uint8_t SGA = telnet::kSuppressGoAhead;

const Bytes kOpening = {IAC, WILL, ECHO_, IAC, WILL, SGA, IAC, WILL, BINARY,
                        IAC, DO, BINARY, IAC, DO, SGA};

// The caller's telnet client: it agrees to the door's opening and escapes
// and unescapes 0xFF.
struct Client {
  int fd;

  void Agree() const {
    WriteAll(fd, {IAC, DO, ECHO_, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, BINARY,
                  IAC, WILL, SGA});
  }
  void Send(const Bytes& data) const {
    Bytes wire;
    for (std::uint8_t byte : data) {
      wire.push_back(byte);
      if (byte == IAC) wire.push_back(IAC);
    }
    WriteAll(fd, wire);
  }
  [[nodiscard]] Bytes ReceiveRaw(std::size_t count, int limit_ms = 2000) const {
    return ReadFor(fd, count, limit_ms);
  }
};

Bytes Undouble(const Bytes& wire) {
  Bytes data;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    data.push_back(wire[i]);
    if (wire[i] == IAC && i + 1 < wire.size() && wire[i + 1] == IAC) ++i;
  }
  return data;
}

Bytes ReadData(Line& line, std::size_t count) {
  Bytes got;
  std::uint8_t chunk[100];
  while (got.size() < count) {
    const ReadResult r = line.Read(chunk, 2000);
    if (r.status != LineStatus::kOk) break;
    got.insert(got.end(), chunk, chunk + r.count);
  }
  return got;
}

class TelnetLineTest : public ::testing::Test {
 protected:
  TelnetLineTest() {
    OpenedLine opened =
        OpenLine(LineSetting{LineKind::kTelnet, tcp_.server.Get(), {}}, clock_, {.stall_ms = 2000});
    EXPECT_TRUE(opened.line) << opened.error;
    line_ = std::move(opened.line);
  }

  TcpPair tcp_;
  SystemClock clock_;
  std::unique_ptr<Line> line_;
  Client client_{tcp_.client.Get()};
};

TEST_F(TelnetLineTest, NegotiatesThenCarriesEveryByteValueBothWays) {
  EXPECT_EQ(client_.ReceiveRaw(kOpening.size()), kOpening);
  EXPECT_EQ(line_->Describe(), "telnet:" + std::to_string(tcp_.server.Get()));
  EXPECT_FALSE(line_->Descriptors());
  client_.Agree();

  const Bytes all = AllByteValues();
  client_.Send(all);
  EXPECT_EQ(ReadData(*line_, all.size()), all);

  ASSERT_EQ(line_->Write(all), LineStatus::kOk);
  ASSERT_EQ(line_->Drain(), LineStatus::kOk);
  // Exactly the data with its 0xFF doubled: no answer to the client's
  // agreement came before it.
  const Bytes wire = client_.ReceiveRaw(257);
  ASSERT_EQ(wire.size(), 257u);
  EXPECT_EQ(wire[255], IAC);
  EXPECT_EQ(wire[256], IAC);
  EXPECT_EQ(Undouble(wire), all);

  // In binary mode CR LF and CR NUL are data like any other.
  client_.Send({'\r', '\n', '\r', 0});
  EXPECT_EQ(ReadData(*line_, 4), (Bytes{'\r', '\n', '\r', 0}));
}

TEST_F(TelnetLineTest, RefusesWhatItDoesNotDoAndTranslatesEnterOutsideBinary) {
  EXPECT_EQ(client_.ReceiveRaw(kOpening.size()), kOpening);
  // A client that will not do binary and asks for terminal type and window
  // size; then types "a", Enter as CR NUL, "b", Enter as CR LF.
  WriteAll(client_.fd, {IAC, DONT, BINARY, IAC, WONT, BINARY, IAC, DO, 24, IAC, WILL, 31,
                        'a', '\r', 0, 'b', '\r', '\n'});
  EXPECT_EQ(ReadData(*line_, 4), (Bytes{'a', '\r', 'b', '\r'}));
  EXPECT_EQ(client_.ReceiveRaw(6), (Bytes{IAC, WONT, 24, IAC, DONT, 31}));

  // Its own lone CR goes out as CR NUL.
  ASSERT_EQ(line_->Write("x\r"), LineStatus::kOk);
  EXPECT_EQ(client_.ReceiveRaw(3), (Bytes{'x', '\r', 0}));
}

TEST_F(TelnetLineTest, ReadThatBringsOnlyNegotiationKeepsWaiting) {
  EXPECT_EQ(client_.ReceiveRaw(kOpening.size()), kOpening);
  client_.Agree();
  std::uint8_t buffer[16];
  EXPECT_EQ(line_->Read(buffer, 100).status, LineStatus::kTimeout);
}

TEST_F(TelnetLineTest, ClientGoneIsALostCarrierForGood) {
  EXPECT_EQ(client_.ReceiveRaw(kOpening.size()), kOpening);
  EXPECT_TRUE(line_->Carrier());
  tcp_.client.Reset();
  std::uint8_t buffer[16];
  EXPECT_EQ(line_->Read(buffer, 2000).status, LineStatus::kCarrierLost);
  EXPECT_FALSE(line_->Carrier());
  EXPECT_EQ(line_->Write("x"), LineStatus::kCarrierLost);
  EXPECT_EQ(line_->Read(buffer, 2000).status, LineStatus::kCarrierLost);
}

TEST_F(TelnetLineTest, HangUpSendsTheLastScreenThenEndOfFile) {
  EXPECT_EQ(client_.ReceiveRaw(kOpening.size()), kOpening);
  client_.Agree();
  ASSERT_EQ(line_->Write(Bytes(100'000, 'G')), LineStatus::kOk);
  line_->DropDtr(2000);
  EXPECT_FALSE(line_->Carrier());
  EXPECT_EQ(line_->Write("x"), LineStatus::kCarrierLost);
  EXPECT_EQ(client_.ReceiveRaw(200'000), Bytes(100'000, 'G'));  // all of it, then end of file
}

}  // namespace
}  // namespace ostrel

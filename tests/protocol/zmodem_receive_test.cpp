// Our receiver fed a scripted sender: hostile file names never lead outside
// the receive directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/protocol/zmodem_frame.hpp"
#include "zmodem_fixture.hpp"

namespace ostrel::test {
namespace {

using namespace ostrel::zmodem;

// What a sender puts on the line for one file of `data` under `name`, then
// the end of the session.
ByteVec ScriptedSession(const std::string& name, std::string_view data) {
  // MemoryLine never answers and times out once empty, so the sender's whole session is laid out
  // ahead and the receiver's replies only pile up in `written`.
  ZdleEncoder encoder;
  ByteVec out;
  AppendHexHeader(Header::WithPosition(kZrqinit, 0), encoder, out);
  AppendBinaryHeader(Header::WithFlags(kZfile, kZcbin), true, encoder, out);
  // `std::string("\0", 1)` is needed because a plain "\0" would add an empty string, not a NUL.
  std::string info =
      name + std::string("\0", 1) + std::to_string(data.size()) + std::string("\0", 1);
  AppendSubpacket(ByteVec(info.begin(), info.end()), kZcrcw, true, encoder, out);
  AppendBinaryHeader(Header::WithPosition(kZdata, 0), true, encoder, out);
  // All the data goes in one ZCRCE subpacket, followed by ZEOF at the data length.
  AppendSubpacket(ByteVec(data.begin(), data.end()), kZcrce, true, encoder, out);
  AppendBinaryHeader(Header::WithPosition(kZeof, static_cast<std::uint32_t>(data.size())), true,
                     encoder, out);
  AppendHexHeader(Header::WithPosition(kZfin, 0), encoder, out);
  // "OO" closes the session after ZFIN.
  out.push_back('O');
  out.push_back('O');
  return out;
}

TEST(ZmodemReceiveTest, HostileNamesStayInsideTheReceiveDirectory) {
  struct Case {
    std::string sent;
    std::string stored;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"../../escape.txt", "escape.txt"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\DOS.REP", "DOS.REP"},
      {"C:\\QWK\\BBS.REP", "BBS.REP"},
      {"..", ""},
      {"sub/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    TempDir root;
    const std::string inside = root / "inside";
    MakeDir(inside);
    MemoryLine line(ScriptedSession(c.sent, "hello"));
    EngineOptions options;
    options.receive_dir = inside;
    StatusRecorder observer;
    SystemClock clock;
    const EngineResult result = ZmodemReceive(line, clock, options, observer);
    // A refused name must fail the whole transfer and leave nothing written.
    if (c.stored.empty()) {
      EXPECT_EQ(result.status, ProtocolStatus::kProtocolError) << c.sent;
      EXPECT_TRUE(result.files_done.empty()) << c.sent;
      EXPECT_TRUE(DirectoryNames(inside).empty()) << c.sent;
    } else {
      EXPECT_EQ(result.status, ProtocolStatus::kOk) << c.sent;
      // `files_done` holds the full path the receiver stored the file under.
      EXPECT_EQ(result.files_done, std::vector<std::string>{inside + "/" + c.stored}) << c.sent;
      EXPECT_EQ(ReadFile(inside + "/" + c.stored), "hello") << c.sent;
    }
    EXPECT_EQ(DirectoryNames(root.Path()), std::vector<std::string>{"inside"}) << c.sent;
  }
}

// A symbolic link in the receive directory is never written through.
TEST(ZmodemReceiveTest, SymbolicLinkIsNotFollowed) {
  TempDir root;
  const std::string inside = root / "inside";
  MakeDir(inside);
  MakeFile(root / "victim", "keep me");
  // The link inside the receive directory points at a file outside it.
  ASSERT_EQ(::symlink((root / "victim").c_str(), (inside + "/link.rep").c_str()), 0);
  MemoryLine line(ScriptedSession("link.rep", "overwritten"));
  EngineOptions options;
  options.receive_dir = inside;
  StatusRecorder observer;
  SystemClock clock;
  const EngineResult result = ZmodemReceive(line, clock, options, observer);
  // Writing to the link's name must fail with a file error and leave the target's contents
  // unchanged.
  EXPECT_EQ(result.status, ProtocolStatus::kFileError);
  EXPECT_EQ(ReadFile(root / "victim"), "keep me");
}

}  // namespace
}  // namespace ostrel::test

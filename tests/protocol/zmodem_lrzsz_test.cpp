// The Zmodem engine against lrzsz, both ways, over a socketpair and a pty,
// with files compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peer_process.hpp"
#include "zmodem_fixture.hpp"

namespace ostrel::test {
namespace {

const std::vector<std::size_t> kEdgeSizes = {0, 1, 127, 128, 129, 1023, 1024, 1025};

std::string WireName(PeerWire wire) { return wire == PeerWire::kPty ? "pty" : "socketpair"; }

// Writes one file per size into `dir`; returns their paths in order.
std::vector<std::string> WriteFiles(const TempDir& dir, const std::vector<std::size_t>& sizes) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string path = dir / ("file" + std::to_string(i) + ".bin");
    WriteBytes(path, ZmodemTestData(sizes[i], static_cast<std::uint32_t>(i + 1)));
    paths.push_back(path);
  }
  return paths;
}

void ExpectSameFiles(const std::vector<std::string>& sources, const TempDir& target,
                     const std::string& what) {
  for (const std::string& source : sources) {
    const std::string name = source.substr(source.find_last_of('/') + 1);
    const auto got = ReadBytes(target / name);
    ASSERT_TRUE(got.has_value()) << what << ": " << name << " missing";
    EXPECT_TRUE(*got == *ReadBytes(source)) << what << ": " << name << " differs";
  }
}

struct SendCase {
  std::vector<std::string> rz_args;
  std::vector<std::size_t> sizes;
};

// Our sender to rz: the edge sizes as one batch, and 1 MiB of random data,
// plain and with every control byte escaped.
TEST(ZmodemLrzszTest, OurSenderToRz) {
  const std::vector<SendCase> cases = {
      {{"rz"}, kEdgeSizes},
      {{"rz", "-e"}, kEdgeSizes},
      {{"rz"}, {1 << 20}},
      {{"rz", "-e"}, {1 << 20}},
  };
  for (PeerWire wire : {PeerWire::kSocketPair, PeerWire::kPty}) {
    for (const SendCase& c : cases) {
      const std::string what =
          WireName(wire) + " " + c.rz_args.back() + " " + std::to_string(c.sizes.size()) + " files";
      TempDir source;
      TempDir target;
      EngineOptions options;
      options.files = WriteFiles(source, c.sizes);
      PeerProcess rz(c.rz_args, target.Path(), wire);
      StatusRecorder observer;
      const EngineResult result = ZmodemSend(rz.line(), rz.clock(), options, observer);
      EXPECT_EQ(result.status, ProtocolStatus::kOk)
          << what << ": " << ProtocolStatusText(result.status);
      EXPECT_EQ(result.files_done, options.files) << what;
      EXPECT_EQ(rz.Wait(), 0) << what;
      ExpectSameFiles(options.files, target, what);
      EXPECT_EQ(observer.first_calls, 1) << what;
      EXPECT_EQ(observer.last.protocol_name, "Zmodem");
      EXPECT_EQ(observer.last.check_type, CheckType::kCrc32) << what;
      EXPECT_EQ(observer.last.block_size, 1024) << what;
    }
  }
}

struct ReceiveCase {
  std::vector<std::string> sz_options;
  std::vector<std::size_t> sizes;
  CheckType check;
  int block_size = 1024;  // the longest subpacket
};

// sz to our receiver: the edge sizes as one batch, 1 MiB of random data,
// with every control escaped (-e), with 8 KiB subpackets (-8), with CRC-16
// only (-o), with a window (ZCRCQ answered by ZACK) and 2 KiB subpackets.
TEST(ZmodemLrzszTest, SzToOurReceiver) {
  const std::vector<ReceiveCase> cases = {
      {{}, kEdgeSizes, CheckType::kCrc32},
      {{"-e"}, kEdgeSizes, CheckType::kCrc32},
      {{}, {1 << 20}, CheckType::kCrc32},
      {{"-e"}, {1 << 20}, CheckType::kCrc32},
      {{"-8"}, {1 << 20}, CheckType::kCrc32, 8192},
      {{"-o"}, {70'000}, CheckType::kCrc16},
      {{"-w", "4096"}, {200'000}, CheckType::kCrc32},
      {{"-l", "2048"}, {200'000}, CheckType::kCrc32, 2048},
  };
  for (PeerWire wire : {PeerWire::kSocketPair, PeerWire::kPty}) {
    for (const ReceiveCase& c : cases) {
      const std::string what = WireName(wire) + " sz" +
                               (c.sz_options.empty() ? "" : " " + c.sz_options[0]) + " " +
                               std::to_string(c.sizes.size()) + " files";
      TempDir source;
      TempDir target;
      const std::vector<std::string> files = WriteFiles(source, c.sizes);
      std::vector<std::string> argv = {"sz", "-q"};
      argv.insert(argv.end(), c.sz_options.begin(), c.sz_options.end());
      argv.insert(argv.end(), files.begin(), files.end());
      PeerProcess sz(argv, source.Path(), wire);
      EngineOptions options;
      options.receive_dir = target.Path();
      StatusRecorder observer;
      const EngineResult result = ZmodemReceive(sz.line(), sz.clock(), options, observer);
      EXPECT_EQ(result.status, ProtocolStatus::kOk)
          << what << ": " << ProtocolStatusText(result.status);
      EXPECT_EQ(result.files_done.size(), files.size()) << what;
      EXPECT_EQ(sz.Wait(), 0) << what;
      ExpectSameFiles(files, target, what);
      EXPECT_EQ(observer.last.check_type, c.check) << what;
      if (c.sizes.size() == 1) {
        EXPECT_EQ(observer.last.block_size, c.block_size) << what;
      }
    }
  }
}

// A file that rz refuses (it has one of that name) is not reported as sent,
// and the transfer fails; the rest of the batch still goes.
TEST(ZmodemLrzszTest, FileRefusedByRzFailsTheTransfer) {
  TempDir source;
  TempDir target;
  EngineOptions options;
  options.files = WriteFiles(source, {5000, 6000});
  WriteBytes(target / "file0.bin", ByteVec(10, 'x'));
  PeerProcess rz({"rz"}, target.Path(), PeerWire::kSocketPair);
  StatusRecorder observer;
  const EngineResult result = ZmodemSend(rz.line(), rz.clock(), options, observer);
  EXPECT_EQ(result.status, ProtocolStatus::kProtocolError);
  EXPECT_EQ(result.files_done, std::vector<std::string>{options.files[1]});
  EXPECT_EQ(rz.Wait(), 0);
  EXPECT_EQ(ReadBytes(target / "file0.bin"), ByteVec(10, 'x'));
  EXPECT_TRUE(ReadBytes(target / "file1.bin") == ReadBytes(options.files[1]));
}

// sz -f sends the full path: only its final component is used, inside the
// receive directory.
TEST(ZmodemLrzszTest, PathFromSzKeepsOnlyTheName) {
  TempDir source;
  TempDir target;
  const std::string path = source.Write("deep/er/name.rep", "reply packet");
  PeerProcess sz({"sz", "-q", "-f", path}, source.Path(), PeerWire::kSocketPair);
  EngineOptions options;
  options.receive_dir = target.Path();
  StatusRecorder observer;
  const EngineResult result = ZmodemReceive(sz.line(), sz.clock(), options, observer);
  EXPECT_EQ(result.status, ProtocolStatus::kOk);
  EXPECT_EQ(sz.Wait(), 0);
  EXPECT_EQ(target.Names(), std::vector<std::string>{"name.rep"});
  EXPECT_EQ(ReadFile(target / "name.rep"), "reply packet");
  EXPECT_EQ(observer.last.file_name, "name.rep");
}

// sz -r offers resume: the receiver keeps the partial file it has and asks
// for the rest from its length.
TEST(ZmodemLrzszTest, SzResumesAPartialFile) {
  TempDir source;
  TempDir target;
  const ByteVec data = ZmodemTestData(300'000);
  const std::string path = source / "packet.qwk";
  WriteBytes(path, data);
  WriteBytes(target / "packet.qwk", ByteVec(data.begin(), data.begin() + 123'457));
  PeerProcess sz({"sz", "-q", "-r", path}, source.Path(), PeerWire::kSocketPair);
  EngineOptions options;
  options.receive_dir = target.Path();
  StatusRecorder observer;
  const EngineResult result = ZmodemReceive(sz.line(), sz.clock(), options, observer);
  EXPECT_EQ(result.status, ProtocolStatus::kOk);
  EXPECT_EQ(sz.Wait(), 0);
  EXPECT_TRUE(ReadBytes(target / "packet.qwk") == data);
  EXPECT_EQ(observer.last.start_offset, 123'457);
  EXPECT_EQ(observer.last.bytes_done, 300'000);
}

// rz --errors N fakes a damaged subpacket every N bytes: our sender goes
// back to where rz asks and the file still arrives whole.
TEST(ZmodemLrzszTest, OurSenderRecoversFromRzErrors) {
  TempDir source;
  TempDir target;
  EngineOptions options;
  options.files = WriteFiles(source, {200'000});
  PeerProcess rz({"rz", "--errors", "50000"}, target.Path(), PeerWire::kSocketPair);
  StatusRecorder observer;
  const EngineResult result = ZmodemSend(rz.line(), rz.clock(), options, observer);
  EXPECT_EQ(result.status, ProtocolStatus::kOk) << ProtocolStatusText(result.status);
  EXPECT_EQ(rz.Wait(), 0);
  ExpectSameFiles(options.files, target, "rz --errors");
  EXPECT_GT(observer.last.total_errors, 0);
}

}  // namespace
}  // namespace ostrel::test

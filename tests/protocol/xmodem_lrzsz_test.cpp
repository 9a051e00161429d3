// Our Xmodem and Ymodem engines against lrzsz's sx/rx/sb/rb, both ways, on a
// socketpair and with our end on a pty; files compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.hpp"
#include "platform/protocol/protocol_engine.hpp"
#include "tests/platform/temp_dir.hpp"
#include "transfer_fixture.hpp"

namespace ostrel::test {
namespace {

// Holds one run against a peer: the engine result, the peer's exit status, and the recorder that
// saw our status updates. `peer_exit` stays -1 unless the peer is waited for through this struct.
struct PeerRun {
  EngineResult ours;
  int peer_exit = -1;
  StatusRecorder observer;
};

// Ten handshake tries of 3 s each come to about 30 s, the same span `RunWithPeer` later gives the
// peer to exit.
EngineOptions TestOptions(ProtocolKind kind) {
  EngineOptions options;
  options.protocol = kind;
  options.char_wait_ms = 5'000;
  options.handshake_wait_ms = 3'000;
  options.handshake_tries = 10;
  return options;
}

// Runs `argv` in `peer_dir` against our engine (sending when `we_send`).
std::unique_ptr<PeerRun> RunWithPeer(const std::vector<std::string>& argv,
                                     const std::string& peer_dir, PeerWire wire, bool we_send,
                                     const EngineOptions& options) {
  auto run = std::make_unique<PeerRun>();
  // The peer always starts on a socketpair. `wire` only decides whether our end talks to that
  // socket directly or through a pty that `PtyBridge` relays onto the peer's fd.
  PeerProcess peer(argv, peer_dir, PeerWire::kSocketPair);
  std::unique_ptr<PtyBridge> bridge;
  // With no bridge our engine uses the peer's own line. Declaring `bridge` after `peer` means the
  // bridge is destroyed first, after `Wait` has returned.
  Line* line = &peer.line();
  if (wire == PeerWire::kPty) {
    bridge = std::make_unique<PtyBridge>(peer.fd());
    line = &bridge->line();
  }
  SystemClock clock;
  // The transfer runs to its end on this thread. Only then is the peer waited for, so a peer that
  // never exits costs the 30 s wait and no more.
  run->ours = we_send ? SendFiles(*line, clock, options, run->observer)
                      : ReceiveFiles(*line, clock, options, run->observer);
  run->peer_exit = peer.Wait(30'000);
  return run;
}

// Names the wire in `SCOPED_TRACE` output so a failing size can be told apart by transport.
std::string WireName(PeerWire wire) { return wire == PeerWire::kPty ? "pty" : "socketpair"; }

// An Xmodem file keeps the padding of its last block: the data, then SUBs
// up to a multiple of 128.
void ExpectPaddedCopy(const std::vector<std::uint8_t>& sent, const std::string& path) {
  const auto got = ReadBytes(path);
  // `ASSERT` stops the check here, so an unreadable file is never dereferenced below.
  ASSERT_TRUE(got) << path;
  ASSERT_GE(got->size(), sent.size());
  EXPECT_EQ(got->size() % 128, 0u);
  // Any padding must be less than one 1K block. For 1025 bytes sent in 1K blocks, the file arrives
  // as 2048, which is 1023 bytes of padding.
  EXPECT_LT(got->size() - sent.size(), 1024u);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), got->begin())) << "contents differ";
  EXPECT_TRUE(std::all_of(got->begin() + static_cast<std::ptrdiff_t>(sent.size()), got->end(),
                          [](std::uint8_t b) { return b == 0x1A; }));
}

// Sizes one either side of the 128-byte and 1024-byte block lengths, plus a single byte.
const std::vector<std::size_t> kEdgeSizes = {1, 127, 128, 129, 1023, 1024, 1025};
// 1,048,576 bytes. It is added only on the socketpair, where it costs no per-file terminal delay.
constexpr std::size_t kMiB = 1 << 20;

// The pty adds the terminal's handling, not new block boundaries: a few
// sizes are enough there (every lrzsz receiver waits about a second a file).
const std::vector<std::size_t> kPtySizes = {129, 1025};

// ---- Xmodem -----------------------------------------------------------------

struct XmodemCase {
  // Shown in the trace of each failing case.
  const char* label;
  ProtocolKind kind;
  // Appended to the peer's argv before the file name.
  std::vector<std::string> peer_options;
  // The `protocol_name` the last status update must carry.
  const char* name_shown;
  CheckType check;
};

// We always ask for `kXmodem` or `kXmodem1K`, and the expected name is "XmodemCRC" or "Xmodem1K"
// with CRC-16. The test expects these names and checks back from the engine against sx.
TEST(XmodemLrzszTest, WeReceiveFromSx) {
  const std::vector<XmodemCase> cases = {
      {"sx", ProtocolKind::kXmodem, {}, "XmodemCRC", CheckType::kCrc16},
      {"sx -k", ProtocolKind::kXmodem1K, {"-k"}, "Xmodem1K", CheckType::kCrc16},
  };
  for (const XmodemCase& c : cases) {
    for (PeerWire wire : {PeerWire::kSocketPair, PeerWire::kPty}) {
      std::vector<std::size_t> sizes = kEdgeSizes;
      if (wire == PeerWire::kSocketPair) sizes.push_back(kMiB);
      for (std::size_t size : sizes) {
        SCOPED_TRACE(std::string(c.label) + " " + WireName(wire) + " " + std::to_string(size));
        TempDir from;
        TempDir to;
        const auto data = PatternedData(size);
        WriteBytes(from / "packet.qwk", data);
        EngineOptions options = TestOptions(c.kind);
        options.receive_dir = to.Path();
        // Xmodem carries no file name, so the received file is stored under this name whatever sx
        // was given. `files_done` is checked against exactly this path.
        options.xmodem_name = "BBS.REP";
        std::vector<std::string> argv = {"sx"};
        argv.insert(argv.end(), c.peer_options.begin(), c.peer_options.end());
        argv.push_back("packet.qwk");
        // `false`: our engine receives.
        const auto run = RunWithPeer(argv, from.Path(), wire, false, options);
        EXPECT_EQ(run->ours.status, ProtocolStatus::kOk) << ProtocolStatusText(run->ours.status);
        EXPECT_EQ(run->peer_exit, 0);
        ASSERT_EQ(run->ours.files_done, std::vector<std::string>{to / "BBS.REP"});
        ExpectPaddedCopy(data, to / "BBS.REP");
        EXPECT_EQ(run->observer.last.protocol_name, c.name_shown);
        EXPECT_EQ(run->observer.last.check_type, c.check);
        // Each size gets a fresh `PeerRun`, so this counts `first` calls within one transfer only.
        EXPECT_EQ(run->observer.first_calls, 1);
      }
    }
  }
}

// rx without `-c` asks for the checksum. Our sender then reports "Xmodem" with `kChecksum`, or
// keeps "Xmodem1K" for the 1K kind while using the checksum.
TEST(XmodemLrzszTest, WeSendToRx) {
  const std::vector<XmodemCase> cases = {
      {"rx -c", ProtocolKind::kXmodem, {"-c"}, "XmodemCRC", CheckType::kCrc16},
      {"rx", ProtocolKind::kXmodem, {}, "Xmodem", CheckType::kChecksum},
      {"rx -c (1K)", ProtocolKind::kXmodem1K, {"-c"}, "Xmodem1K", CheckType::kCrc16},
      {"rx (1K asked for the checksum)",
       ProtocolKind::kXmodem1K,
       {},
       "Xmodem1K",
       CheckType::kChecksum},
  };
  for (const XmodemCase& c : cases) {
    for (PeerWire wire : {PeerWire::kSocketPair, PeerWire::kPty}) {
      // rx waits about two seconds a file. With the checksum every block is
      // 128 bytes, so fewer sizes find the same boundaries.
      std::vector<std::size_t> sizes = kPtySizes;
      // Socketpair with CRC runs 8 sizes (the edge sizes plus 1 MiB). Socketpair with the checksum
      // runs 4. The pty runs 129 and 1025 only.
      if (wire == PeerWire::kSocketPair && c.check == CheckType::kCrc16) {
        sizes = kEdgeSizes;
        sizes.push_back(kMiB);
      } else if (wire == PeerWire::kSocketPair) {
        sizes = {1, 128, 129, 1025};
      }
      for (std::size_t size : sizes) {
        SCOPED_TRACE(std::string(c.label) + " " + WireName(wire) + " " + std::to_string(size));
        TempDir from;
        TempDir to;
        const auto data = PatternedData(size);
        WriteBytes(from / "BBS.QWK", data);
        EngineOptions options = TestOptions(c.kind);
        options.files = {from / "BBS.QWK"};
        std::vector<std::string> argv = {"rx"};
        argv.insert(argv.end(), c.peer_options.begin(), c.peer_options.end());
        // rx is given the name to store under, so the sent name "BBS.QWK" does not appear at the
        // far end.
        argv.push_back("got.qwk");
        const auto run = RunWithPeer(argv, to.Path(), wire, true, options);
        EXPECT_EQ(run->ours.status, ProtocolStatus::kOk) << ProtocolStatusText(run->ours.status);
        EXPECT_EQ(run->peer_exit, 0);
        EXPECT_EQ(run->ours.files_done, options.files);
        ExpectPaddedCopy(data, to / "got.qwk");
        EXPECT_EQ(run->observer.last.protocol_name, c.name_shown);
        EXPECT_EQ(run->observer.last.check_type, c.check);
        // `bytes_done` counts the file's bytes, not the SUB padding, so 129 bytes sent reports
        // 129.
        EXPECT_EQ(run->observer.last.bytes_done, static_cast<std::int64_t>(size));
      }
    }
  }
}

// sx takes 'G' for 'C' and waits for an ACK after each block, which a
// streaming receiver never sends: the transfer fails on the receiver's
// block wait, and both ends stop.
TEST(XmodemLrzszTest, SxDoesNotStreamSoXmodem1KGFailsCleanly) {
  TempDir from;
  TempDir to;
  WriteBytes(from / "packet.qwk", PatternedData(5000));
  EngineOptions options = TestOptions(ProtocolKind::kXmodem1KG);
  // One second per character, so the receiver's block wait runs out quickly once sx stops after
  // the first block.
  options.char_wait_ms = 1'000;
  options.receive_dir = to.Path();
  options.xmodem_name = "BBS.REP";
  const auto run =
      RunWithPeer({"sx", "-k", "packet.qwk"}, from.Path(), PeerWire::kSocketPair, false, options);
  // The receiver gives up on its block wait, and sx, left without its ACK, exits with a failure.
  EXPECT_EQ(run->ours.status, ProtocolStatus::kTimeout) << ProtocolStatusText(run->ours.status);
  EXPECT_NE(run->peer_exit, 0);
  EXPECT_TRUE(run->ours.files_done.empty());
}

// Xmodem has no length on the wire: a file of no bytes is an EOT at once,
// and the receiver is left with an empty file.
TEST(XmodemLrzszTest, EmptyFileBecomesAnEmptyFileBothWays) {
  {
    TempDir from;
    TempDir to;
    // Zero bytes means zero blocks, so no 128-byte padding is expected, unlike `ExpectPaddedCopy`.
    WriteBytes(from / "empty", {});
    EngineOptions options = TestOptions(ProtocolKind::kXmodem);
    options.receive_dir = to.Path();
    options.xmodem_name = "BBS.REP";
    const auto run =
        RunWithPeer({"sx", "empty"}, from.Path(), PeerWire::kSocketPair, false, options);
    EXPECT_EQ(run->ours.status, ProtocolStatus::kOk) << ProtocolStatusText(run->ours.status);
    EXPECT_EQ(run->peer_exit, 0);
    // Comparing with an empty `ByteVec` also requires that the file exists.
    EXPECT_EQ(ReadBytes(to / "BBS.REP"), ByteVec{});
  }
  {
    TempDir from;
    TempDir to;
    WriteBytes(from / "empty", {});
    EngineOptions options = TestOptions(ProtocolKind::kXmodem);
    options.files = {from / "empty"};
    const auto run =
        RunWithPeer({"rx", "-c", "got"}, to.Path(), PeerWire::kSocketPair, true, options);
    EXPECT_EQ(run->ours.status, ProtocolStatus::kOk) << ProtocolStatusText(run->ours.status);
    EXPECT_EQ(run->peer_exit, 0);
    EXPECT_EQ(ReadBytes(to / "got"), ByteVec{});
  }
}

// ---- Ymodem -----------------------------------------------------------------

struct Batch {
  // `names` and `data` are indexed in step: `data[i]` holds the contents of `names[i]`.
  std::vector<std::string> names;
  std::vector<std::vector<std::uint8_t>> data;
};

// Files are named `file0.bin`, `file1.bin` and so on. The seed `i + 1` gives each file its own
// pattern, so two files of the same size still differ.
Batch MakeBatch(const TempDir& dir, const std::vector<std::size_t>& sizes) {
  Batch batch;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    batch.names.push_back("file" + std::to_string(i) + ".bin");
    batch.data.push_back(PatternedData(sizes[i], static_cast<std::uint32_t>(i + 1)));
    WriteBytes(dir / batch.names.back(), batch.data.back());
  }
  return batch;
}

// Each file is looked up by its sent name in the receive directory, so a file stored under a
// different name fails as unreadable.
void ExpectBatchArrived(const Batch& batch, const TempDir& to) {
  for (std::size_t i = 0; i < batch.names.size(); ++i) {
    EXPECT_EQ(ReadBytes(to / batch.names[i]), batch.data[i]) << batch.names[i];
  }
}

// Single-file edge sizes, then one mixed batch that puts an empty file and block boundaries in the
// middle of a batch.
const std::vector<std::vector<std::size_t>> kBatches = {
    {0}, {1}, {127}, {128}, {129}, {1023}, {1024}, {1025}, {0, 1, 1025, 3000, 128},
};

struct YmodemCase {
  const char* label;
  ProtocolKind kind;
  std::vector<std::string> peer_options;
};

TEST(YmodemLrzszTest, WeReceiveFromSb) {
  const std::vector<YmodemCase> cases = {
      {"sb", ProtocolKind::kYmodem, {}},
      {"sb -k", ProtocolKind::kYmodem, {"-k"}},
      {"sb -k, we ask for G", ProtocolKind::kYmodemG, {"-k"}},
  };
  for (const YmodemCase& c : cases) {
    for (PeerWire wire : {PeerWire::kSocketPair, PeerWire::kPty}) {
      std::vector<std::vector<std::size_t>> batches = kBatches;
      if (wire == PeerWire::kSocketPair) batches.push_back({kMiB});
      for (const auto& sizes : batches) {
        SCOPED_TRACE(std::string(c.label) + " " + WireName(wire) + " " +
                     std::to_string(sizes.size()) + " files, first " + std::to_string(sizes[0]));
        TempDir from;
        TempDir to;
        const Batch batch = MakeBatch(from, sizes);
        EngineOptions options = TestOptions(c.kind);
        options.receive_dir = to.Path();
        std::vector<std::string> argv = {"sb"};
        argv.insert(argv.end(), c.peer_options.begin(), c.peer_options.end());
        argv.insert(argv.end(), batch.names.begin(), batch.names.end());
        const auto run = RunWithPeer(argv, from.Path(), wire, false, options);
        EXPECT_EQ(run->ours.status, ProtocolStatus::kOk) << ProtocolStatusText(run->ours.status);
        EXPECT_EQ(run->peer_exit, 0);
        EXPECT_EQ(run->ours.files_done.size(), sizes.size());
        ExpectBatchArrived(batch, to);
      }
    }
  }
}

TEST(YmodemLrzszTest, WeSendToRb) {
  for (PeerWire wire : {PeerWire::kSocketPair, PeerWire::kPty}) {
    // rb waits about two seconds a file: the edge sizes go in batches.
    std::vector<std::vector<std::size_t>> batches = {{0, 129, 1025}};
    if (wire == PeerWire::kSocketPair) {
      // `{}` sends a batch with no files: only the end of the batch goes over the wire. The edge
      // sizes are grouped so rb's per-file wait is paid fewer times.
      batches = {{}, {0, 1, 127, 128}, {129, 1023, 1024, 1025}, {kMiB}};
    }
    for (const auto& sizes : batches) {
      SCOPED_TRACE(WireName(wire) + " " + std::to_string(sizes.size()) + " files, first " +
                   std::to_string(sizes.empty() ? 0 : sizes[0]));
      TempDir from;
      TempDir to;
      const Batch batch = MakeBatch(from, sizes);
      EngineOptions options = TestOptions(ProtocolKind::kYmodem);
      for (const std::string& name : batch.names) options.files.push_back(from / name);
      // rb takes no arguments. It stores each file under the name sent in Ymodem's header block.
      const auto run = RunWithPeer({"rb"}, to.Path(), wire, true, options);
      EXPECT_EQ(run->ours.status, ProtocolStatus::kOk) << ProtocolStatusText(run->ours.status);
      EXPECT_EQ(run->peer_exit, 0);
      EXPECT_EQ(run->ours.files_done, options.files);
      ExpectBatchArrived(batch, to);
      EXPECT_EQ(run->observer.last.protocol_name, "Ymodem");
    }
  }
}

}  // namespace
}  // namespace ostrel::test

namespace ostrel::test {
namespace {

// A cancel from either end stops both: our abort key stops sb and rb; rb
// refuses a file that already exists by cancelling, which our sender
// reports as the other end's cancel.
TEST(YmodemLrzszTest, CancelFromEitherEnd) {
  // `ours` is the status our engine must end with. `file_exists_there` puts a file of the same
  // name in the receive directory first.
  struct Case {
    const char* label;
    bool we_send;
    bool we_abort;
    bool file_exists_there;
    ProtocolStatus ours;
  };
  const std::vector<Case> cases = {
      {"we abort sending to rb", true, true, false, ProtocolStatus::kAbortedLocally},
      {"we abort receiving from sb", false, true, false, ProtocolStatus::kAbortedLocally},
      {"rb refuses an existing file", true, false, true, ProtocolStatus::kCancelledByPeer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir from;
    TempDir to;
    // At 300'000 bytes, the abort at 50'000 bytes falls well inside the file.
    WriteBytes(from / "big.bin", PatternedData(300'000));
    // A 10-byte file already waiting under the same name is what makes rb refuse and cancel.
    if (c.file_exists_there) WriteBytes(to / "big.bin", PatternedData(10));
    EngineOptions options = TestOptions(ProtocolKind::kYmodem);
    options.files = {from / "big.bin"};
    options.receive_dir = to.Path();
    // The peer is run here without `RunWithPeer`, so `peer_exit` stays -1; the peer's exit is
    // checked through `Wait` below.
    auto run = std::make_unique<PeerRun>();
    PeerProcess peer(
        c.we_send ? std::vector<std::string>{"rb"} : std::vector<std::string>{"sb", "big.bin"},
        c.we_send ? to.Path() : from.Path(), PeerWire::kSocketPair);
    if (c.we_abort) {
      // Asks our engine to abort once its status reports 50'000 bytes or more transferred.
      run->observer.abort_when = [](const TransferStatus& status) {
        return status.bytes_done >= 50'000;
      };
    }
    SystemClock clock;
    run->ours = c.we_send ? SendFiles(peer.line(), clock, options, run->observer)
                          : ReceiveFiles(peer.line(), clock, options, run->observer);
    EXPECT_EQ(run->ours.status, c.ours) << ProtocolStatusText(run->ours.status);
    // Whichever end cancelled, the lrzsz peer must exit with a failure.
    EXPECT_NE(peer.Wait(30'000), 0);
    // No file counts as done: the transfer stops before the single file completes.
    EXPECT_TRUE(run->ours.files_done.empty());
  }
}

}  // namespace
}  // namespace ostrel::test

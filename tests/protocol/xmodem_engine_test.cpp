// Our block-protocol engines against each other (the G senders have no
// other peer: lrzsz never asks for streaming) and against scripted peers,
// through a relay that can damage, drop or cut the bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/protocol/protocol_engine.hpp"
#include "platform/protocol/xmodem_block.hpp"
#include "platform/protocol/ymodem_header.hpp"
#include "tests/platform/temp_dir.hpp"
#include "transfer_fixture.hpp"

namespace ostrel::test {
namespace {

using xmodem::BlockCheck;

// Short waits make each timeout and retry cost little, so tests with damage or a silent peer end
// quickly; ten handshake tries of 300 ms still leave a slow start about three seconds.
EngineOptions FastOptions(ProtocolKind kind) {
  EngineOptions options;
  options.protocol = kind;
  options.char_wait_ms = 300;
  options.handshake_wait_ms = 300;
  options.handshake_tries = 10;
  return options;
}

// Both results and both observers of one run, so that a test can set an abort rule on an observer
// beforehand and read back what each side was last shown.
struct PairRun {
  EngineResult sent;
  EngineResult received;
  StatusRecorder sender;
  StatusRecorder receiver;
};

// Runs our sender against our receiver through `pair`; the observers may
// be set up before (to abort).
void RunPair(EnginePair& pair, const EngineOptions& send, const EngineOptions& receive,
             PairRun& run) {
  // Once the receiver is done its end keeps reading, as a caller's terminal
  // does: a streaming sender still has blocks under way after a cancel,
  // and a line nobody reads would stall it before it sees the CANs.
  std::atomic<bool> sender_done = false;
  // The receiver runs on its own thread and the sender on the caller's; they must run at once
  // since each waits on the other's bytes.
  std::thread receiver([&] {
    run.received = ReceiveFiles(pair.receiver(), pair.clock(), receive, run.receiver);
    std::uint8_t scrap[4096];
    // Drains the receiver's line in 50 ms reads, throwing the bytes away, until the sender returns
    // or the line fails.
    while (!sender_done) {
      const LineStatus got = pair.receiver().Read(scrap, 50).status;
      if (got != LineStatus::kOk && got != LineStatus::kTimeout) break;
    }
  });
  run.sent = SendFiles(pair.sender(), pair.clock(), send, run.sender);
  // Set only after SendFiles returns, so the drain runs for as long as the sender may still be
  // writing.
  sender_done = true;
  receiver.join();
}

struct Files {
  TempDir from;
  TempDir to;
  std::vector<std::vector<std::uint8_t>> data;
  EngineOptions send;
  EngineOptions receive;

  // `receive` is declared after `send` and copies it before any file is added, so the receiver
  // gets the same protocol and waits but an empty file list; seeds from 11 up make each file's
  // data differ.
  Files(ProtocolKind kind, const std::vector<std::size_t>& sizes)
      : send(FastOptions(kind)), receive(send) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      data.push_back(PatternedData(sizes[i], static_cast<std::uint32_t>(i + 11)));
      send.files.push_back(from / ("f" + std::to_string(i) + ".dat"));
      WriteBytes(send.files.back(), data.back());
    }
    receive.receive_dir = to.Path();
    // Xmodem kinds carry no name, so the receiver stores their one file as BBS.REP; batch kinds
    // use the sender's names, f0.dat and on.
    receive.xmodem_name = "BBS.REP";
  }

  // Only the Ymodem kinds carry a name and a length in block 0; the others cannot say where a file
  // ends.
  bool Batch() const {
    return send.protocol == ProtocolKind::kYmodem || send.protocol == ProtocolKind::kYmodemG;
  }

  // Every file arrived: exactly (batch) or with its last block's padding.
  void ExpectArrived() const {
    for (std::size_t i = 0; i < data.size(); ++i) {
      const std::string path = Batch() ? to / ("f" + std::to_string(i) + ".dat") : to / "BBS.REP";
      const auto got = ReadBytes(path);
      ASSERT_TRUE(got) << path;
      if (Batch()) {
        EXPECT_EQ(*got, data[i]) << path;
      } else {
        // Without a length the last block's padding stays, so a file may grow by less than one 1K
        // block, while its own bytes must still lead.
        ASSERT_GE(got->size(), data[i].size());
        EXPECT_TRUE(std::equal(data[i].begin(), data[i].end(), got->begin())) << path;
        EXPECT_LT(got->size() - data[i].size(), 1024u);
      }
    }
  }
};

const char* KindName(ProtocolKind kind) {
  switch (kind) {
    case ProtocolKind::kXmodem: return "Xmodem";
    case ProtocolKind::kXmodem1K: return "Xmodem1K";
    case ProtocolKind::kXmodem1KG: return "Xmodem1KG";
    case ProtocolKind::kYmodem: return "Ymodem";
    case ProtocolKind::kYmodemG: return "YmodemG";
    // Zmodem has no name here and falls through to "?".
    case ProtocolKind::kZmodem: break;
  }
  return "?";
}

// ---- Clean line ---------------------------------------------------------------

TEST(XmodemEngineTest, EveryKindAgainstItself) {
  const ProtocolKind kinds[] = {ProtocolKind::kXmodem, ProtocolKind::kXmodem1K,
                                ProtocolKind::kXmodem1KG, ProtocolKind::kYmodem,
                                ProtocolKind::kYmodemG};
  for (ProtocolKind kind : kinds) {
    // One byte, exactly one 128-byte block, one byte past a 1K block, and 1 MiB, so short, exact
    // and long final blocks all occur.
    for (std::size_t size :
         {std::size_t{1}, std::size_t{128}, std::size_t{1025}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(KindName(kind)) + " " + std::to_string(size));
      Files files(kind, {size});
      if (files.Batch()) {  // a batch, and a file of no bytes within it
        files.data.push_back({});
        files.send.files.push_back(files.from / "f1.dat");
        WriteBytes(files.send.files.back(), {});
      }
      EnginePair pair;
      PairRun run;
      RunPair(pair, files.send, files.receive, run);
      ASSERT_EQ(run.sent.status, ProtocolStatus::kOk) << ProtocolStatusText(run.sent.status);
      ASSERT_EQ(run.received.status, ProtocolStatus::kOk)
          << ProtocolStatusText(run.received.status);
      files.ExpectArrived();
      EXPECT_EQ(run.sent.files_done, files.send.files);
      // A batch carries the test file and the empty one, so two files arrive; an Xmodem kind
      // carries one.
      EXPECT_EQ(run.received.files_done.size(), files.Batch() ? 2u : 1u);
      // Our receiver asks for CRC, so plain Xmodem runs as XmodemCRC; the other kinds report their
      // own name.
      EXPECT_EQ(run.sender.last.protocol_name,
                KindName(kind) == std::string("Xmodem") ? "XmodemCRC" : KindName(kind));
      EXPECT_EQ(run.sender.last.check_type, CheckType::kCrc16);
      // Each side's observer is called with `first` set exactly once.
      EXPECT_EQ(run.sender.first_calls, 1);
      EXPECT_EQ(run.receiver.first_calls, 1);
      EXPECT_EQ(run.sender.max_total_errors, 0);
    }
  }
}

// Block 0 carries the date: the received file gets the sender's.
TEST(XmodemEngineTest, YmodemKeepsTheFileDate) {
  Files files(ProtocolKind::kYmodem, {300});
  // Access and modification times of 1'000'000'000 seconds; block 0 carries the modification time
  // and the receiver sets it on f0.dat.
  const utimbuf when{1'000'000'000, 1'000'000'000};
  ASSERT_EQ(::utime(files.send.files[0].c_str(), &when), 0);
  EnginePair pair;
  PairRun run;
  RunPair(pair, files.send, files.receive, run);
  ASSERT_EQ(run.received.status, ProtocolStatus::kOk);
  struct stat info {};
  ASSERT_EQ(::stat((files.to / "f0.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1'000'000'000);
  EXPECT_EQ(run.receiver.last.file_name, "f0.dat");
  // The blocks hold more than 300 bytes with their padding, yet file size and bytes done both stay
  // at 300 because block 0 gives the length.
  EXPECT_EQ(run.receiver.last.file_size, 300);
  EXPECT_EQ(run.receiver.last.bytes_done, 300);
}

// A file of the list that cannot be read cancels the rest of a batch; the
// files before it arrived whole. Xmodem carries one file: the first.
TEST(XmodemEngineTest, WhatGoesWhenNotEveryFileCan) {
  {
    Files files(ProtocolKind::kYmodem, {3000, 4000});
    // The list becomes f0.dat, missing.dat, f1.dat: the sender fails at the second entry and
    // cancels, and only f0.dat is finished on either side.
    files.send.files.insert(files.send.files.begin() + 1, files.from / "missing.dat");
    EnginePair pair;
    PairRun run;
    RunPair(pair, files.send, files.receive, run);
    EXPECT_EQ(run.sent.status, ProtocolStatus::kFileError) << ProtocolStatusText(run.sent.status);
    EXPECT_EQ(run.received.status, ProtocolStatus::kCancelledByPeer)
        << ProtocolStatusText(run.received.status);
    EXPECT_EQ(run.sent.files_done, std::vector<std::string>{files.send.files[0]});
    EXPECT_EQ(run.received.files_done, std::vector<std::string>{files.to / "f0.dat"});
    EXPECT_EQ(ReadBytes(files.to / "f0.dat"), files.data[0]);
  }
  {
    // Xmodem1K is given two files but sends only the first and still ends with kOk; ExpectArrived
    // then checks just that one.
    Files files(ProtocolKind::kXmodem1K, {3000, 4000});
    EnginePair pair;
    PairRun run;
    RunPair(pair, files.send, files.receive, run);
    EXPECT_EQ(run.sent.status, ProtocolStatus::kOk) << ProtocolStatusText(run.sent.status);
    EXPECT_EQ(run.sent.files_done, std::vector<std::string>{files.send.files[0]});
    files.data.resize(1);
    files.ExpectArrived();
  }
}

// ---- Damage on the line -------------------------------------------------------

TEST(XmodemEngineTest, RecoversFromDamagedAndLostBytes) {
  for (ProtocolKind kind :
       {ProtocolKind::kXmodem, ProtocolKind::kXmodem1K, ProtocolKind::kYmodem}) {
    for (std::uint32_t seed : {1u}) {
      SCOPED_TRACE(std::string(KindName(kind)) + " seed " + std::to_string(seed));
      Files files(kind, kind == ProtocolKind::kYmodem ? std::vector<std::size_t>{20'000, 5'000}
                                                      : std::vector<std::size_t>{20'000});
      // Blocks damaged or cut short on the way out; answers lost on the
      // way back.
      const FaultPlan out{seed, 1500, 3000, 200, 5, -1};
      // `out` flips one sent byte in 1500 and drops one in 3000 after the first 200, at most five
      // faults; `back` only drops, one answer byte in 8 after the first 2, at most three, from
      // another seed.
      const FaultPlan back{seed + 100, 0, 8, 2, 3, -1};
      EnginePair pair(out, back);
      PairRun run;
      RunPair(pair, files.send, files.receive, run);
      ASSERT_EQ(run.sent.status, ProtocolStatus::kOk) << ProtocolStatusText(run.sent.status);
      ASSERT_EQ(run.received.status, ProtocolStatus::kOk)
          << ProtocolStatusText(run.received.status);
      files.ExpectArrived();
      // Both checks make sure faults really happened and were seen, so a pass is not just a clean
      // run.
      EXPECT_GT(pair.relay().faults(), 0);
      EXPECT_GT(run.receiver.max_total_errors + run.sender.max_total_errors, 0);
    }
  }
}

TEST(XmodemEngineTest, StreamingFailsCleanlyOnDamage) {
  for (ProtocolKind kind : {ProtocolKind::kXmodem1KG, ProtocolKind::kYmodemG}) {
    SCOPED_TRACE(KindName(kind));
    Files files(kind, {200'000});
    // One byte damaged, the first after 50000.
    EnginePair pair(FaultPlan{3, 1, 0, 50'000, 1, -1});
    // The plan above has flip_one_in 1, so every byte past the first 50000 may flip, but
    // max_faults 1 stops after one; the relay XORs with 1 to 255, so that byte always changes.
    // Streaming has no ACK to ask for a block again, so the receiver must end with a protocol
    // error and cancel the sender.
    PairRun run;
    RunPair(pair, files.send, files.receive, run);
    EXPECT_EQ(run.received.status, ProtocolStatus::kProtocolError)
        << ProtocolStatusText(run.received.status);
    EXPECT_EQ(run.sent.status, ProtocolStatus::kCancelledByPeer)
        << ProtocolStatusText(run.sent.status);
    // Neither side may count the damaged file as done.
    EXPECT_TRUE(run.received.files_done.empty());
    EXPECT_TRUE(run.sent.files_done.empty());
  }
}

// ---- Cancel and carrier ------------------------------------------------------

TEST(XmodemEngineTest, AbortOnEitherSideEndsBoth) {
  for (ProtocolKind kind : {ProtocolKind::kXmodem, ProtocolKind::kYmodem, ProtocolKind::kYmodemG}) {
    for (bool sender_aborts : {true, false}) {
      SCOPED_TRACE(std::string(KindName(kind)) +
                   (sender_aborts ? " sender aborts" : " receiver aborts"));
      Files files(kind, {300'000});
      // Nothing here waits for a silence: long waits only keep a loaded
      // machine's pauses from ending a streaming receive before the abort.
      for (EngineOptions* options : {&files.send, &files.receive}) {
        options->char_wait_ms = 10'000;
        options->handshake_wait_ms = 3'000;
      }
      EnginePair pair;
      PairRun run;
      // The abort rule goes on one side's observer only; it fires once that side has shown 50000
      // of the 300000 bytes done.
      StatusRecorder& aborting = sender_aborts ? run.sender : run.receiver;
      aborting.abort_when = [](const TransferStatus& status) {
        return status.bytes_done >= 50'000;
      };
      RunPair(pair, files.send, files.receive, run);
      const EngineResult& ours = sender_aborts ? run.sent : run.received;
      const EngineResult& theirs = sender_aborts ? run.received : run.sent;
      EXPECT_EQ(ours.status, ProtocolStatus::kAbortedLocally) << ProtocolStatusText(ours.status);
      EXPECT_EQ(theirs.status, ProtocolStatus::kCancelledByPeer)
          << ProtocolStatusText(theirs.status);
      // An aborted run leaves no file counted as received on either side.
      EXPECT_TRUE(run.received.files_done.empty());
      // The partial file stays for the caller to judge.
      EXPECT_TRUE(ReadBytes(files.Batch() ? files.to / "f0.dat" : files.to / "BBS.REP"));
    }
  }
}

TEST(XmodemEngineTest, CarrierDropMidTransfer) {
  for (ProtocolKind kind :
       {ProtocolKind::kXmodem1K, ProtocolKind::kYmodem, ProtocolKind::kYmodemG}) {
    SCOPED_TRACE(KindName(kind));
    Files files(kind, {300'000});
    FaultPlan cut;
    // The relay counts every byte leaving the sender, block headers and checks included, and after
    // 100000 closes both its ends, so sender and receiver each lose the line about a third of the
    // way into the file.
    cut.cut_after = 100'000;
    EnginePair pair(cut);
    PairRun run;
    RunPair(pair, files.send, files.receive, run);
    EXPECT_EQ(run.sent.status, ProtocolStatus::kCarrierLost) << ProtocolStatusText(run.sent.status);
    EXPECT_EQ(run.received.status, ProtocolStatus::kCarrierLost)
        << ProtocolStatusText(run.received.status);
  }
}

// ---- Scripted peers ---------------------------------------------------------

// The test's side of a wire to one of our engines, byte by byte.
class Script {
 public:
  explicit Script(Line& line) : line_(line) {}
  // Reads one byte; a timeout, end of line or any other failure gives nullopt, which an Expect
  // then reports as a mismatch.
  std::optional<std::uint8_t> Next(std::int64_t timeout_ms = 3'000) {
    std::uint8_t byte = 0;
    if (line_.Read(std::span(&byte, 1), timeout_ms).status != LineStatus::kOk) return std::nullopt;
    return byte;
  }
  void Expect(std::initializer_list<std::uint8_t> bytes) {
    // Bytes are compared in order, one read each; the three-second wait of Next bounds a test
    // whose engine has gone quiet.
    for (std::uint8_t want : bytes) EXPECT_EQ(Next(), want);
  }
  void Send(const std::vector<std::uint8_t>& bytes) {
    // An ASSERT in a void function ends only this Send, not the test that called it.
    ASSERT_EQ(line_.Write(bytes), LineStatus::kOk);
  }
  void Send(std::uint8_t byte) { Send(std::vector<std::uint8_t>{byte}); }

 private:
  Line& line_;
};

std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

// A sender that knows only the checksum ignores 'C': after a few the
// receiver asks with NAK and takes checksum blocks.
TEST(XmodemScriptTest, ReceiverFallsBackToTheChecksum) {
  TempDir to;
  EngineOptions options = FastOptions(ProtocolKind::kXmodem);
  // A 100 ms handshake wait makes the ignored run of 'C's end quickly.
  options.handshake_wait_ms = 100;
  options.receive_dir = to.Path();
  options.xmodem_name = "BBS.REP";
  EnginePair pair;
  StatusRecorder observer;
  EngineResult result;
  std::thread receiver(
      [&] { result = ReceiveFiles(pair.receiver(), pair.clock(), options, observer); });
  Script peer(pair.sender());
  int asked_for_crc = 0;
  std::optional<std::uint8_t> byte;
  while ((byte = peer.Next()) && *byte == 'C') ++asked_for_crc;
  // The receiver sent 'C' four times with no answer before falling back to NAK, which asks for
  // checksum blocks.
  EXPECT_EQ(byte, xmodem::kNak);
  EXPECT_EQ(asked_for_crc, 4);
  peer.Send(xmodem::EncodeBlock(1, Text("hello"), 128, BlockCheck::kChecksum));
  peer.Expect({xmodem::kAck});
  peer.Send(xmodem::kEot);
  peer.Expect({xmodem::kNak});  // a lone EOT may be noise
  // A second EOT right after the first confirms the end; only that one is ACKed.
  peer.Send(xmodem::kEot);
  peer.Expect({xmodem::kAck});
  receiver.join();
  EXPECT_EQ(result.status, ProtocolStatus::kOk) << ProtocolStatusText(result.status);
  auto want = Text("hello");
  // Without a length the stored file keeps the block's SUB padding up to 128 bytes.
  want.resize(128, xmodem::kSub);
  EXPECT_EQ(ReadBytes(to / "BBS.REP"), want);
  EXPECT_EQ(observer.last.protocol_name, "Xmodem");
  EXPECT_EQ(observer.last.check_type, CheckType::kChecksum);
}

// A repeated block (our ACK was lost) is ACKed and dropped; any other block
// out of turn means the two ends lost step: the receiver cancels.
TEST(XmodemScriptTest, BlockNumbersOutOfTurn) {
  struct Case {
    const char* label;
    std::vector<std::uint8_t> numbers;
    ProtocolStatus status;
  };
  const std::vector<Case> cases = {
      {"repeat", {1, 1, 2}, ProtocolStatus::kOk},
      {"gap", {1, 3}, ProtocolStatus::kProtocolError},
      {"starts at 2", {2}, ProtocolStatus::kProtocolError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir to;
    EngineOptions options = FastOptions(ProtocolKind::kXmodem);
    options.receive_dir = to.Path();
    options.xmodem_name = "BBS.REP";
    EnginePair pair;
    StatusRecorder observer;
    EngineResult result;
    std::thread receiver(
        [&] { result = ReceiveFiles(pair.receiver(), pair.clock(), options, observer); });
    Script peer(pair.sender());
    peer.Expect({'C'});
    // `expected` tracks the block the receiver should want next: a block at or below it gets an
    // ACK, and one past it ends the loop, since the receiver must cancel rather than answer. For
    // "repeat" 1, 1, 2 the second 1 is ACKed without advancing, then 2 takes it to 3.
    std::uint8_t expected = 1;
    for (std::uint8_t number : c.numbers) {
      peer.Send(xmodem::EncodeBlock(number, std::vector<std::uint8_t>(128, number), 128,
                                    BlockCheck::kCrc16));
      if (number > expected) break;
      peer.Expect({xmodem::kAck});
      if (number == expected) ++expected;
    }
    if (c.status == ProtocolStatus::kOk) {
      peer.Send(xmodem::kEot);
      peer.Expect({xmodem::kNak});
      peer.Send(xmodem::kEot);
      peer.Expect({xmodem::kAck});
    } else {
      // The cancel arrives as two CAN bytes.
      peer.Expect({xmodem::kCan, xmodem::kCan});
    }
    receiver.join();
    EXPECT_EQ(result.status, c.status) << ProtocolStatusText(result.status);
    if (c.status == ProtocolStatus::kOk) {
      // The repeated block 1 is written once: 128 bytes of 1, then 128 of 2.
      std::vector<std::uint8_t> want(128, 1);
      want.insert(want.end(), 128, 2);
      EXPECT_EQ(ReadBytes(to / "BBS.REP"), want);
    }
  }
}

// The name in block 0 comes from the other end: only its last part is used,
// and nothing is written outside the receive directory.
TEST(XmodemScriptTest, YmodemNamesFromTheSender) {
  struct Case {
    std::string sent;
    const char* stored;  // nullptr: the file is refused
    ProtocolStatus status;
  };
  const std::vector<Case> cases = {
      {"../escape.txt", "escape.txt", ProtocolStatus::kOk},
      {"/tmp/abs.txt", "abs.txt", ProtocolStatus::kOk},
      {"C:\\DOOR\\BBS.REP", "BBS.REP", ProtocolStatus::kOk},
      {"..", nullptr, ProtocolStatus::kProtocolError},
      {"dir/", nullptr, ProtocolStatus::kProtocolError},
      {"link.txt", nullptr, ProtocolStatus::kFileError},  // a symbolic link in the directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    TempDir outside;
    TempDir base;
    const std::string to = base / "in";
    MakeDir(to);
    // Each case puts link.txt in the receive directory as a symbolic link to a file that does not
    // exist in another directory, so writing through it would create a file outside.
    ASSERT_EQ(::symlink((outside / "target").c_str(), (to + "/link.txt").c_str()), 0);
    EngineOptions options = FastOptions(ProtocolKind::kYmodem);
    options.receive_dir = to;
    EnginePair pair;
    StatusRecorder observer;
    EngineResult result;
    std::thread receiver(
        [&] { result = ReceiveFiles(pair.receiver(), pair.clock(), options, observer); });
    Script peer(pair.sender());
    peer.Expect({'C'});
    // Block 0 names the file as sent, with length 5, date 0, one file and 5 bytes in the batch.
    peer.Send(xmodem::EncodeBlock(0, xmodem::EncodeFileHeader({c.sent, 5, 0}, 1, 5), 128,
                                  BlockCheck::kCrc16, 0));
    if (c.stored != nullptr) {
      // After block 0 the receiver ACKs it and sends 'C' again to start the file's data.
      peer.Expect({xmodem::kAck, 'C'});
      peer.Send(xmodem::EncodeBlock(1, Text("hello"), 128, BlockCheck::kCrc16));
      peer.Expect({xmodem::kAck});
      peer.Send(xmodem::kEot);
      peer.Expect({xmodem::kNak});
      peer.Send(xmodem::kEot);
      peer.Expect({xmodem::kAck, 'C'});
      // End of batch: block 0 with an empty name, which the receiver ACKs before it returns.
      peer.Send(xmodem::EncodeBlock(0, xmodem::EncodeEndOfBatch(), 128, BlockCheck::kCrc16, 0));
      peer.Expect({xmodem::kAck});
    } else {
      peer.Expect({xmodem::kCan, xmodem::kCan});
    }
    receiver.join();
    EXPECT_EQ(result.status, c.status) << ProtocolStatusText(result.status);
    if (c.stored != nullptr) {
      EXPECT_EQ(ReadFile(to + "/" + c.stored), "hello");
      EXPECT_EQ(result.files_done, std::vector<std::string>{to + "/" + c.stored});
    }
    // The base directory holds only `in` and the other directory stays empty, so neither a refused
    // name nor the link led to a write anywhere else.
    EXPECT_EQ(DirectoryNames(base.Path()), std::vector<std::string>{"in"});
    EXPECT_TRUE(DirectoryNames(outside.Path()).empty());
  }
}

}  // namespace
}  // namespace ostrel::test

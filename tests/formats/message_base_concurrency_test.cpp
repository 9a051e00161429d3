// Several nodes posting into one base at the same moment: four processes
// each append 200 messages under the MSGINFO.BBS lock, two of them with the
// base's files held open from one message to the next (as a reply packet is
// posted). Afterwards the base must be sound, every number given out once
// and every text whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formats/message_base.hpp"
#include "formats/msg_consistency.hpp"
#include "msg_base_fixture.hpp"

namespace ostrel {
namespace {

constexpr int kWriters = 4;
constexpr int kPerWriter = 200;

// The real clock with the 100 ms lock pause shortened twenty-fold, so that
// a contended lock costs little while a writer can still wait for the
// holder for well over half a second.
class QuickClock final : public Clock {
 public:
  DateTime Now() override { return real_.Now(); }
  void Sleep(std::int64_t ms) override {
    std::this_thread::sleep_for(std::chrono::microseconds(ms * 1000 / 20));
  }
  std::int64_t MonotonicMs() override { return real_.MonotonicMs(); }

 private:
  SystemClock real_;
};

// The text of message `seq` of `writer`: it names both and is 1 to 3 text
// records long, so that a text mixed with another writer's shows.
std::string MessageText(int writer, int seq) {
  std::string line = "writer " + std::to_string(writer) + " message " + std::to_string(seq) + "\r";
  std::string text;
  const std::size_t length = 100 + static_cast<std::size_t>((writer * 131 + seq * 97) % 600);
  while (text.size() < length) text += line;
  return text;
}

int Board(int writer, int seq) { return (writer * 50 + seq) % kHudsonBoards + 1; }

// Runs in a child process: posts every message of one writer.
[[noreturn]] void RunWriter(const std::string& dir, int writer) {
  int code = 0;
  try {
    QuickClock clock;
    MessageBase base(dir, clock);
    if (!base.RunLockTest()) _exit(3);
    // Writers 1 and 3 keep their files between appends; writer 3 also
    // keeps the lock over runs of five.
    std::optional<MessageBase::FileHold> hold;
    if (writer % 2 == 1) hold.emplace(base);
    std::optional<MessageBase::AppendRun> run;
    for (int seq = 0; seq < kPerWriter; ++seq) {
      if (writer == 3 && !run) run.emplace(base);
      MsgHdrRecord h = test::PostedHeader(Board(writer, seq), "Writer " + std::to_string(writer),
                                          "Node " + std::to_string(writer), "Load test");
      h.SetReplyTo(static_cast<std::uint16_t>(seq));
      if (base.AppendMessage(h, MessageText(writer, seq)).status != AppendStatus::kAppended) {
        code = 4;
        break;
      }
      if (run && seq % 5 == 4) run.reset();
    }
  } catch (...) {
    code = 5;
  }
  _exit(code);
}

TEST(MessageBaseConcurrencyTest, FourNodesPostingAtOnceKeepTheBaseSound) {
  test::MsgBaseDir dir;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) RunWriter(dir.Path(), w);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "writer process " << pid;
  }

  EXPECT_EQ(CheckBaseConsistency(dir.Path()), std::vector<std::string>{});

  ManualClock clock(DateTime{});
  MessageBase base(dir.Path(), clock);
  MsgInfoRecord info = base.ReadInfo();
  EXPECT_EQ(info.HighMsg(), kWriters * kPerWriter);
  EXPECT_EQ(info.TotalMsgs(), kWriters * kPerWriter);

  // Every message is there once, whole, with its own number, and each
  // writer's messages follow each other in its order.
  std::vector<MsgIdxRecord> index = base.ReadIndex();
  ASSERT_EQ(index.size(), static_cast<std::size_t>(kWriters * kPerWriter));
  MessageReader reader = base.OpenReader();
  std::map<int, int> next_seq;  // writer -> next sequence number expected
  for (std::size_t pos = 0; pos < index.size(); ++pos) {
    MsgHdrRecord h = reader.ReadHeader(static_cast<std::int64_t>(pos));
    EXPECT_EQ(h.MsgNum(), static_cast<int>(pos) + 1);
    const int writer = std::stoi(h.WhoTo().substr(7));
    const int seq = h.ReplyTo();
    ASSERT_EQ(seq, next_seq[writer]) << "writer " << writer;
    next_seq[writer] = seq + 1;
    EXPECT_EQ(h.Board(), Board(writer, seq));
    ASSERT_EQ(reader.ReadText(h), MessageText(writer, seq)) << "writer " << writer << " #" << seq;
  }
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(next_seq[w], kPerWriter);
}

}  // namespace
}  // namespace ostrel

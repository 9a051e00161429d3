// A writer that cannot have the base's lock writes nothing: another node
// holds byte 407 of MSGINFO.BBS for longer than the 150 retries, and the
// append gives up with kLockBusy instead of writing unlocked (which would
// hand out a message number twice). The retries wait real time even when
// the door's pauses are scaled to nothing. Files held open over a packet
// follow a file replaced meanwhile.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/message_base.hpp"
#include "formats/msg_consistency.hpp"
#include "msg_base_fixture.hpp"
#include "platform/region_lock.hpp"

namespace ostrel {
namespace {

using test::MsgBaseDir;
using test::PostedHeader;

// The machine's clock with the door's pauses scaled to nothing.
SystemClock UnpausedClock() {
  const char* old = std::getenv("OSTREL_PAUSE_SCALE");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("OSTREL_PAUSE_SCALE", "0", 1);
  SystemClock clock;
  if (old != nullptr) {
    ::setenv("OSTREL_PAUSE_SCALE", saved.c_str(), 1);
  } else {
    ::unsetenv("OSTREL_PAUSE_SCALE");
  }
  return clock;
}

TEST(MessageBaseLock, AppendWritesNothingWhileAnotherHoldsTheLock) {
  MsgBaseDir base;
  SystemClock clock = UnpausedClock();
  MessageBase writer(base.Path(), clock);
  writer.SetLockingAvailable(true);

  // The other node: a lock of its own open of MSGINFO.BBS (an OFD lock, so
  // it is a different holder even within this process).
  RegionLock other;
  ASSERT_EQ(other.Open(base.File("MSGINFO.BBS")), 0);
  ASSERT_EQ(other.Lock(clock, 0), 0);

  const std::string info_before = base.Read("MSGINFO.BBS");
  const std::int64_t start = clock.MonotonicMs();
  const AppendResult result = writer.AppendMessage(PostedHeader(1, "ALL", "ANN", "Hi"), "text");
  const std::int64_t waited = clock.MonotonicMs() - start;

  EXPECT_EQ(result.status, AppendStatus::kLockBusy);
  EXPECT_GE(waited, 14000) << "the 150 retries of 100 ms are waited in real time";
  EXPECT_EQ(base.Read("MSGINFO.BBS"), info_before);
  for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"}) {
    EXPECT_EQ(base.Read(name), "") << name;
  }

  // Once the other node lets go, the same writer posts as number 1.
  ASSERT_EQ(other.Unlock(clock, 0), 0);
  const AppendResult later = writer.AppendMessage(PostedHeader(1, "ALL", "ANN", "Hi"), "text");
  EXPECT_EQ(later.status, AppendStatus::kAppended);
  EXPECT_EQ(later.msg_num, 1);
}

// A writer with locking on, its files held.
class MessageBaseHold : public ::testing::Test {
 protected:
  MessageBaseHold() { writer_.SetLockingAvailable(true); }

  MsgBaseDir base_;
  SystemClock clock_ = UnpausedClock();
  MessageBase writer_{base_.Path(), clock_};
  const MessageBase::FileHold hold_{writer_};
};

// Files held open over a packet follow a file that another program put in
// place of the old one meanwhile: the next append goes to the new file.
TEST_F(MessageBaseHold, AFileReplacedDuringAHoldIsFollowed) {
  ASSERT_EQ(writer_.AppendMessage(PostedHeader(1, "ALL", "ANN", "One"), "a").status,
            AppendStatus::kAppended);

  const std::string copy = base_.File("MSGIDX.NEW");
  base_.Write("MSGIDX.NEW", base_.Read("MSGIDX.BBS"));
  ASSERT_EQ(::rename(copy.c_str(), base_.File("MSGIDX.BBS").c_str()), 0);

  ASSERT_EQ(writer_.AppendMessage(PostedHeader(1, "ALL", "ANN", "Two"), "b").msg_num, 2);
  EXPECT_EQ(base_.Read("MSGIDX.BBS").size(), 2 * MsgIdxRecord::kSize);
  EXPECT_EQ(CheckBaseConsistency(base_.Path()), std::vector<std::string>{});
}

// A packer's way of replacing the base (each file renamed to a backup and a
// fresh one put in its place) and a mail processor taking ECHOMAIL.BBS away:
// the next append and word go to the files the names lead to now, and the
// lock is taken on the new MSGINFO.BBS.
TEST_F(MessageBaseHold, FilesRenamedAwayAreLeftForTheNewOnes) {
  ASSERT_EQ(writer_.AppendMessage(PostedHeader(1, "ALL", "ANN", "One"), "a").msg_num, 1);
  writer_.AppendMailWord(MailKind::kEchomail, 0);

  const char* const names[] = {"MSGINFO.BBS", "MSGHDR.BBS", "MSGTXT.BBS", "MSGIDX.BBS",
                               "MSGTOIDX.BBS"};
  std::vector<std::string> before;
  for (const char* name : names) {
    const std::string backup = std::string(name).replace(8, 3, "BAK");
    ASSERT_EQ(::rename(base_.File(name).c_str(), base_.File(backup).c_str()), 0);
    before.push_back(base_.Read(backup));
    base_.Write(name, before.back());
  }
  ASSERT_EQ(::rename(base_.File("ECHOMAIL.BBS").c_str(), base_.File("ECHOMAIL.OLD").c_str()), 0);

  ASSERT_EQ(writer_.AppendMessage(PostedHeader(1, "ALL", "ANN", "Two"), "b").msg_num, 2);
  writer_.AppendMailWord(MailKind::kEchomail, 1);
  EXPECT_EQ(CheckBaseConsistency(base_.Path()), std::vector<std::string>{});
  EXPECT_EQ(base_.Read("MSGIDX.BBS").size(), 2 * MsgIdxRecord::kSize);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(base_.Read(std::string(names[i]).replace(8, 3, "BAK")), before[i]) << names[i];
  }
  EXPECT_EQ(base_.Read("ECHOMAIL.BBS"), std::string("\x01\x00", 2));
  EXPECT_EQ(base_.Read("ECHOMAIL.OLD"), std::string("\x00\x00", 2));

  const MessageBase::Lock lock = writer_.TakeLock();
  ASSERT_TRUE(lock.Held());
  RegionLock other;
  ASSERT_EQ(other.Open(base_.File("MSGINFO.BBS")), 0);
  EXPECT_NE(other.Lock(clock_, 0), 0);
}

// A run of appends takes the lock at its first append, keeps it from one
// append to the next (another node cannot have it meanwhile) and lets it go
// when it ends; the base is as sound as after single appends.
TEST_F(MessageBaseHold, ARunKeepsTheLockFromOneAppendToTheNext) {
  RegionLock other;
  ASSERT_EQ(other.Open(base_.File("MSGINFO.BBS")), 0);
  {
    const MessageBase::AppendRun run(writer_);
    ASSERT_EQ(other.Lock(clock_, 0), 0) << "free before the run's first append";
    ASSERT_EQ(other.Unlock(clock_, 0), 0);
    for (int n = 1; n <= 3; ++n) {
      const AppendResult result =
          writer_.AppendMessage(PostedHeader(n, "ALL", "ANN", "Run"), std::string(300 * n, 'x'));
      ASSERT_EQ(result.status, AppendStatus::kAppended);
      EXPECT_EQ(result.msg_num, n);
      EXPECT_NE(other.Lock(clock_, 0), 0) << "held by the run after append " << n;
    }
  }
  EXPECT_EQ(other.Lock(clock_, 0), 0) << "let go when the run ends";
  ASSERT_EQ(other.Unlock(clock_, 0), 0);
  EXPECT_EQ(writer_.AppendMessage(PostedHeader(1, "ALL", "ANN", "After"), "y").msg_num, 4);
  EXPECT_EQ(writer_.ReadInfo().HighMsg(), 4);
  EXPECT_EQ(CheckBaseConsistency(base_.Path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace ostrel

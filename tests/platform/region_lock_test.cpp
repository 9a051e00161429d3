// The MSGINFO.BBS byte lock: two descriptors conflict even in one process,
// retries wait on the clock, and every way of letting go releases the byte.
#include "platform/region_lock.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

using test::MakeFile;
using test::TempDir;

// A manual clock that runs an action when its n-th sleep begins.
class ActingClock final : public Clock {
 public:
  ActingClock(int at_sleep, std::function<void()> action)
      : at_sleep_(at_sleep), action_(std::move(action)) {}
  DateTime Now() override { return inner_.Now(); }
  void Sleep(std::int64_t ms) override {
    if (++sleeps_ == at_sleep_) action_();
    inner_.Sleep(ms);
  }
  std::int64_t MonotonicMs() override { return inner_.MonotonicMs(); }
  [[nodiscard]] int Sleeps() const { return sleeps_; }

 private:
  ManualClock inner_{DateTime{}};
  int at_sleep_;
  std::function<void()> action_;
  int sleeps_ = 0;
};

class RegionLockTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeFile(path_, std::string(406, '\0')); }
  TempDir tmp_;
  std::string path_ = tmp_ / "MSGINFO.BBS";
  ManualClock clock_{DateTime{}};
};

TEST_F(RegionLockTest, SecondDescriptorIsRefusedUntilRelease) {
  RegionLock first;
  RegionLock second;
  ASSERT_EQ(first.Open(path_), 0);
  ASSERT_EQ(second.Open(path_), 0);
  ASSERT_EQ(first.Lock(clock_), 0);
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(clock_.SleptMs(), 0);

  // One try and 15 retries, 100 ms apart.
  EXPECT_EQ(second.Lock(clock_, kLockTestRetries), kDosLockViolation);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(clock_.SleptMs(), kLockTestRetries * 100);
  // The byte next to it is free.
  EXPECT_EQ(second.Lock(clock_, 0, kMsgInfoLockOffset + 1), 0);

  ASSERT_EQ(first.Unlock(clock_), 0);
  EXPECT_FALSE(first.Held());
  EXPECT_EQ(second.Lock(clock_, 0), 0);
  EXPECT_EQ(first.Lock(clock_, 3), kDosLockViolation);
}

TEST_F(RegionLockTest, RetrySucceedsOnceTheHolderLetsGo) {
  RegionLock holder;
  RegionLock waiter;
  ASSERT_EQ(holder.Open(path_), 0);
  ASSERT_EQ(waiter.Open(path_), 0);
  ASSERT_EQ(holder.Lock(clock_), 0);
  ActingClock clock(5, [&] { ASSERT_EQ(holder.Unlock(clock_), 0); });
  EXPECT_EQ(waiter.Lock(clock), 0);
  EXPECT_EQ(clock.Sleeps(), 5);
  EXPECT_TRUE(waiter.Held());
}

TEST_F(RegionLockTest, ClosingOtherDescriptorsKeepsTheLock) {
  RegionLock lock;
  ASSERT_EQ(lock.Open(path_), 0);
  ASSERT_EQ(lock.Lock(clock_), 0);
  {
    RecordFile info;  // the message base's own handle on the same file
    ASSERT_EQ(info.TryOpen(path_, 406, OpenMode::kReadWrite), 0);
  }
  RegionLock other;
  ASSERT_EQ(other.Open(path_), 0);
  EXPECT_EQ(other.Lock(clock_, 0), kDosLockViolation);
}

TEST_F(RegionLockTest, DestructorAndCloseRelease) {
  RegionLock other;
  ASSERT_EQ(other.Open(path_), 0);
  {
    RegionLock scoped;
    ASSERT_EQ(scoped.Open(path_), 0);
    ASSERT_EQ(scoped.Lock(clock_), 0);
  }
  ASSERT_EQ(other.Lock(clock_, 0), 0);
  other.Close();
  EXPECT_FALSE(other.Held());
  RegionLock again;
  ASSERT_EQ(again.Open(path_), 0);
  EXPECT_EQ(again.Lock(clock_, 0), 0);
}

TEST_F(RegionLockTest, AnotherProcessIsRefusedToo) {
  RegionLock lock;
  ASSERT_EQ(lock.Open(path_), 0);
  ASSERT_EQ(lock.Lock(clock_), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's inherited descriptor shares the parent's lock; a fresh
    // open is a different node's handle.
    RegionLock node2;
    ManualClock clock{DateTime{}};
    if (node2.Open(path_) != 0) ::_exit(10);
    ::_exit(node2.Lock(clock, 2));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kDosLockViolation);
}

TEST_F(RegionLockTest, FailuresBeforeLocking) {
  RegionLock lock;
  EXPECT_EQ(lock.Lock(clock_, 3), kDosBadHandle);
  EXPECT_EQ(clock_.SleptMs(), 0);
  EXPECT_EQ(lock.Open(tmp_ / "MISSING.BBS"), kDosFileNotFound);
  EXPECT_EQ(lock.Open(tmp_.Path()), kDosAccessDenied);
}

}  // namespace
}  // namespace ostrel

// Paging through OSUSER.DAT, writing back and deleting with compaction.
#include "useredit/user_browser.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos_error.hpp"
#include "tests/useredit/user_fixture.hpp"

namespace ostrel {
namespace {

using test::Concat;
using test::ReadBytes;
using test::SampleUsers;

// Each test gets its own temporary directory; the browser is held in an optional so that Open can
// build it there after the file is written.
class UserBrowserTest : public ::testing::Test {
 protected:
  std::string UserFile() const { return dir_ / "OSUSER.DAT"; }
  std::string TempFile() const { return dir_ / "OSU.TMP"; }

  // Writes `users` as OSUSER.DAT, opens it and shows record `shown`.
  UserBrowser& Open(const std::vector<DoorUser>& users, std::int64_t shown = 0) {
    test::WriteBytes(UserFile(), Concat(users));
    browser_.emplace(UserFile(), TempFile());
    // TryOpen gives back 0 on success and a DOS error code otherwise.
    EXPECT_EQ(browser_->TryOpen(), 0);
    // Record numbers count from 0.
    browser_->Show(shown);
    return *browser_;
  }

  test::TempDir dir_;
  std::optional<UserBrowser> browser_;
};

TEST_F(UserBrowserTest, PagingWrapsAroundBothWays) {
  UserBrowser& b = Open(SampleUsers(3));
  std::vector<std::int64_t> seen;
  for (int i = 0; i < 4; ++i) {
    b.ShowNext();
    seen.push_back(b.Shown());
  }
  // Starting at 0 of 3 records: 1, 2, then wrapping past the end to 0, then 1.
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 0, 1}));
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    b.ShowPrevious();
    seen.push_back(b.Shown());
  }
  // Going back from 1: 0, then wrapping below the start to 2, then 1; record 1 is the second
  // sample user, "User 2".
  EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 2, 1}));
  EXPECT_EQ(b.Record().UserName(), "User 2");
}

TEST_F(UserBrowserTest, LeavingARecordWritesItBackAtItsNumber) {
  std::vector<DoorUser> users = SampleUsers(3);
  UserBrowser& b = Open(users, 2);
  b.Record().SetUserName("Ann Caller");
  b.Record().SetPacker('3');
  // Edits stay in memory until the record is left; moving on writes record 2 back at its own
  // offset before record 0 is read.
  b.ShowNext();  // wraps to record 0
  EXPECT_EQ(b.Shown(), 0);
  users[2].SetUserName("Ann Caller");
  users[2].SetPacker('3');
  EXPECT_EQ(ReadBytes(UserFile()), Concat(users));

  b.Record().SetNetStatus(true);
  b.ShowPrevious();  // wraps to record 2, which shows the edit
  users[0].SetNetStatus(true);
  EXPECT_EQ(ReadBytes(UserFile()), Concat(users));
  // Record 2 is read back from the file and carries the edits written when it was left.
  EXPECT_EQ(b.Record(), users[2]);
}

TEST_F(UserBrowserTest, DeletingAMiddleRecordShowsTheOneBehindIt) {
  std::vector<DoorUser> users = SampleUsers(5);
  UserBrowser& b = Open(users, 2);
  EXPECT_EQ(b.DeleteShown(), AfterDelete::kRecordShown);
  // Deleting 2 of 5 leaves 4 records; the shown number stays 2, which now holds the old users[3],
  // and OSU.TMP is removed once the compaction is done.
  EXPECT_EQ(b.Shown(), 2);
  EXPECT_EQ(b.Count(), 4);
  EXPECT_EQ(b.Record(), users[3]);
  EXPECT_EQ(ReadBytes(UserFile()), Concat({users[0], users[1], users[3], users[4]}));
  EXPECT_FALSE(std::filesystem::exists(TempFile()));
}

TEST_F(UserBrowserTest, DeletingTheLastRecordShowsTheOneBeforeIt) {
  std::vector<DoorUser> users = SampleUsers(5);
  UserBrowser& b = Open(users, 4);
  EXPECT_EQ(b.DeleteShown(), AfterDelete::kRecordShown);
  // Number 4 lies past the end of the 4 remaining records, so the last one, number 3, is shown.
  EXPECT_EQ(b.Shown(), 3);
  EXPECT_EQ(b.Count(), 4);
  EXPECT_EQ(b.Record(), users[3]);
  EXPECT_EQ(ReadBytes(UserFile()), Concat({users[0], users[1], users[2], users[3]}));
}

TEST_F(UserBrowserTest, DeletingTheOnlyRecordLeavesAnEmptyFile) {
  UserBrowser& b = Open(SampleUsers(1));
  EXPECT_EQ(b.DeleteShown(), AfterDelete::kFileEmpty);
  EXPECT_EQ(b.Count(), 0);
  // The file is kept but holds zero bytes; kFileEmpty tells the caller that no record is left to
  // show.
  EXPECT_EQ(ReadBytes(UserFile()), test::ByteVec{});
  EXPECT_FALSE(std::filesystem::exists(TempFile()));
}

TEST_F(UserBrowserTest, EveryRecordNamedDeletedGoesAndTheShownNumberStaysInTheFile) {
  // Records 1 and 3 were marked by an earlier run that stopped; deleting
  // record 2 of 4 leaves two records, and the chosen number 2 lies past the
  // end: the last record is shown.
  std::vector<DoorUser> users = SampleUsers(4);
  // A name of exactly "DELETED" is the mark that deletion sweeps away.
  users[1].SetUserName("DELETED");
  users[3].SetUserName("DELETED");
  // A name that only starts like the mark is kept.
  users[0].SetUserName("DELETED ");
  UserBrowser& b = Open(users, 2);
  // The shown record is marked, then every marked record goes: 4 - 3 = 1 record remains, and the
  // chosen number 2 falls back to the last index, 0.
  EXPECT_EQ(b.DeleteShown(), AfterDelete::kRecordShown);
  EXPECT_EQ(b.Count(), 1);
  EXPECT_EQ(b.Shown(), 0);
  EXPECT_EQ(ReadBytes(UserFile()), Concat({users[0]}));
}

TEST_F(UserBrowserTest, APartialRecordAtTheEndIsCarriedOverAsItWas) {
  std::vector<DoorUser> users = SampleUsers(3);
  test::ByteVec bytes = Concat(users);
  test::ByteVec tail(100, 0xAB);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  test::WriteBytes(UserFile(), bytes);
  UserBrowser b(UserFile(), TempFile());
  ASSERT_EQ(b.TryOpen(), 0);
  // Count includes only whole records; the 100 trailing bytes are not counted.
  EXPECT_EQ(b.Count(), 3);
  b.Show(2);
  b.ShowNext();
  EXPECT_EQ(b.Shown(), 0);  // the partial record is never shown
  b.Show(1);
  b.DeleteShown();
  // Compaction copies the kept records and then the partial tail byte for byte.
  test::ByteVec expected = Concat({users[0], users[2]});
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadBytes(UserFile()), expected);
}

TEST_F(UserBrowserTest, ALinkedUserFileStaysALinkToTheCompactedFile) {
  std::vector<DoorUser> users = SampleUsers(3);
  std::string real = dir_ / "REAL.DAT";
  test::WriteBytes(real, Concat(users));
  std::filesystem::create_symlink(real, UserFile());
  UserBrowser b(UserFile(), TempFile());
  ASSERT_EQ(b.TryOpen(), 0);
  b.Show(0);
  // Compaction writes through the link: the linked file shrinks, and the link itself is left in
  // place.
  b.DeleteShown();
  EXPECT_TRUE(std::filesystem::is_symlink(UserFile()));
  EXPECT_EQ(ReadBytes(real), Concat({users[1], users[2]}));
}

TEST_F(UserBrowserTest, AFailedCompactionLeavesTheWholeFile) {
  std::vector<DoorUser> users = SampleUsers(3);
  test::WriteBytes(UserFile(), Concat(users));
  // OSU.TMP cannot be created: its directory does not exist.
  UserBrowser b(UserFile(), dir_ / "missing/OSU.TMP");
  ASSERT_EQ(b.TryOpen(), 0);
  b.Show(1);
  // The mark is written into the user file before OSU.TMP is opened; when that open fails,
  // RunTimeError is thrown and no record is dropped.
  EXPECT_THROW(b.DeleteShown(), RunTimeError);
  // Every record is still there; the shown one carries the mark, which the
  // next deletion sweeps away.
  users[1].SetUserName("DELETED");
  EXPECT_EQ(ReadBytes(UserFile()), Concat(users));
}

TEST_F(UserBrowserTest, OpeningAMissingOrReadOnlyFileFails) {
  UserBrowser missing(UserFile(), TempFile());
  // A file that does not exist gives kDosFileNotFound.
  EXPECT_EQ(missing.TryOpen(), kDosFileNotFound);
  if (::geteuid() == 0) GTEST_SKIP() << "root opens read-only files for writing";
  test::WriteBytes(UserFile(), Concat(SampleUsers(1)));
  std::filesystem::permissions(UserFile(), std::filesystem::perms::owner_read);
  UserBrowser read_only(UserFile(), TempFile());
  // TryOpen opens the file for writing, so an owner-read-only file gives kDosAccessDenied; root is
  // skipped above because it can write to the file anyway.
  EXPECT_EQ(read_only.TryOpen(), kDosAccessDenied);
}

}  // namespace
}  // namespace ostrel

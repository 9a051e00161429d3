// The caller's door record at start-up: a new caller's record written
// twice, an existing one cleaned in memory, names compared exactly, and
// OSUSER.DAT that cannot be opened.
#include <filesystem>

#include <gtest/gtest.h>

#include "door/session/caller_record.hpp"
#include "door/session/startup.hpp"
#include "platform/day_number.hpp"
#include "tests/door/session_fixture.hpp"

namespace ostrel {
namespace {

using test::ReadFile;

class CallerRecordTest : public test::SessionFixture {
 protected:
  CallerRecordTest() {
    Session& s = *session_;
    // The required list is built from what the config returns, so the config must be set first.
    s.config.SetRequiredConfs(" 1 3 ");
    s.required_list = BuildRequiredList(s.config.RequiredConfs());
    s.caller_name = DoorCallerName("ANN CALLER");
    s.user_file_path = drive_ / "OSUSER.DAT";
    s.text_path = "C:\\TEXT\\";
    std::filesystem::create_directories(drive_ / "TEXT");
    // Board 3 needs a higher level than the caller's 50.
    for (int b = 1; b <= 10; ++b) s.boards[b].name = "Board";
    s.boards[3].read_security = 100;
    s.boards[3].sysop_security = 200;
    for (int b = 1; b <= kMaxBoards; ++b) {
      // Each board gets 1000 plus its number, so a saved pointer shows which board it came from:
      // board 1 gives 1001, board 200 gives 1200.
      s.last_read.SetLastRead(b, static_cast<std::uint16_t>(1000 + b));
    }
  }

  // Records are written back to back with no header; an empty vector leaves an existing file that
  // holds no records.
  void WriteUsers(const std::vector<DoorUser>& users) {
    std::string bytes;
    for (const DoorUser& u : users) bytes.append(u.bytes.begin(), u.bytes.end());
    std::ofstream(session_->user_file_path, std::ios::binary) << bytes;
  }
  std::vector<DoorUser> ReadUsers() {
    const std::string bytes = ReadFile(session_->user_file_path);
    // The record count is the file size divided by kSize, so a trailing partial record is dropped.
    std::vector<DoorUser> users(bytes.size() / DoorUser::kSize);
    for (std::size_t i = 0; i < users.size(); ++i) {
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * DoorUser::kSize),
                  DoorUser::kSize, users[i].bytes.begin());
    }
    return users;
  }
};

TEST_F(CallerRecordTest, NewCallerIsAppendedThenSavedWithPointers) {
  // A record whose name differs only in case is somebody else's.
  WriteUsers({NewDoorUser(DoorCallerName("BOB BAKER"), session_->config),
              NewDoorUser("ann caller               ", session_->config)});
  CallerTypes("\r");  // Enter for the greeting's wait
  FindOrCreateCallerRecord(*session_);

  EXPECT_TRUE(session_->new_door_user);
  EXPECT_TRUE(session_->conf_setup_pending);
  // The index is zero-based: after two existing records the new one is at index 2, the third
  // record read back below.
  EXPECT_EQ(session_->user_index, 2);
  const std::vector<DoorUser> users = ReadUsers();
  ASSERT_EQ(users.size(), 3u);
  const DoorUser& u = users[2];
  // The file's copy equals the in-memory record, so the second write with pointers reached the
  // appended slot rather than adding another record.
  EXPECT_EQ(u, session_->user);
  EXPECT_EQ(u.UserName(), "Ann Caller               ");
  // Exactly the required conferences, all mail, even board 3 that the
  // caller may not read: a new record gets no access check.
  for (int b : {1, 3}) {
    EXPECT_TRUE(u.Selected(b)) << b;
    EXPECT_EQ(u.ScanModeOf(b), ScanMode::kAllMail) << b;
  }
  EXPECT_FALSE(u.Selected(2));
  // These come from the fixture's last-read values, so the new record stores a copy of the
  // session's pointers.
  EXPECT_EQ(u.SavedPointer(1), 1001);
  EXPECT_EQ(u.SavedPointer(200), 1200);
  EXPECT_EQ(u.Protocol(), '1');
  EXPECT_EQ(u.Packer(), '1');
  EXPECT_EQ(u.LastQwkDate(), 138792);

  Pump();
  EXPECT_EQ(caller_screen_.RowText(2).substr(0, 23), "Welcome to Ostrel, Ann!");
  EXPECT_EQ(caller_screen_.RowText(3).substr(0, 74),
            "Be sure and select the [C]onference Select option before Downloading mail!");
  EXPECT_EQ(caller_screen_.At(20, 2).attribute, MakeAttribute(kLightRed));
  EXPECT_EQ(caller_screen_.RowText(4).substr(0, 13), "<Press Enter>");
}

TEST_F(CallerRecordTest, NewCallerSeesTheSysopsScreenWhenThereIsOne) {
  std::ofstream(drive_ / "TEXT/OSNEWUSR.ANS") << "Our own greeting\r\n";
  WriteUsers({});
  FindOrCreateCallerRecord(*session_);
  Pump();
  EXPECT_EQ(caller_screen_.RowText(1).substr(0, 16), "Our own greeting");
  EXPECT_EQ(caller_screen_.RowText(2), std::string(80, ' '));  // no wait for Enter
}

TEST_F(CallerRecordTest, ExistingCallerIsCleanedInMemoryOnly) {
  // The stored record breaks the rules on purpose: required board 1 is off, and unreadable board 3
  // is on with the caller's mail.
  DoorUser stored = NewDoorUser(session_->caller_name, session_->config);
  stored.SetScanMode(1, ScanMode::kNotSelected);
  stored.SetScanMode(3, ScanMode::kPersonalOnly);
  stored.SetOwnMail(3, true);
  stored.SetScanMode(5, ScanMode::kPersonalAndAll);
  stored.SetOwnMail(5, true);
  WriteUsers({NewDoorUser(DoorCallerName("BOB BAKER"), session_->config), stored});
  const std::string before = ReadFile(session_->user_file_path);

  FindOrCreateCallerRecord(*session_);
  EXPECT_FALSE(session_->new_door_user);
  EXPECT_FALSE(session_->conf_setup_pending);
  EXPECT_EQ(session_->user_index, 1);
  const DoorUser& u = session_->user;
  EXPECT_EQ(u.ScanModeOf(1), ScanMode::kAllMail);  // required again
  // No read access: the access rule wins over the required list.
  EXPECT_FALSE(u.Selected(3));
  EXPECT_FALSE(u.AllMail(3));
  EXPECT_FALSE(u.PersonalOnly(3));
  EXPECT_FALSE(u.OwnMail(3));
  // Board 5 is readable and not required, so its mode and own-mail flag pass through unchanged.
  EXPECT_EQ(u.ScanModeOf(5), ScanMode::kPersonalAndAll);
  EXPECT_TRUE(u.OwnMail(5));
  // The cleanup changed only the session's copy; the file is byte for byte what was written.
  EXPECT_EQ(ReadFile(session_->user_file_path), before);
  Pump();
  EXPECT_EQ(caller_screen_.RowText(1), std::string(80, ' '));  // no greeting
}

TEST_F(CallerRecordTest, UnopenableUserFileEndsTheCallAsAnError) {
  // The directory does not exist, so opening fails; the work directory is created so the test can
  // check that the error path removes it.
  session_->user_file_path = drive_ / "NO_SUCH_DIR/OSUSER.DAT";
  session_->work_dir = "C:\\00000001.001";
  std::filesystem::create_directories(drive_ / "00000001.001");
  EXPECT_THROW(FindOrCreateCallerRecord(*session_), SessionEnd);
  Pump();
  EXPECT_EQ(caller_screen_.RowText(1).substr(0, 25), "Error opening OSUSER.DAT!");
  EXPECT_EQ(caller_screen_.RowText(2).substr(0, 22), "An ERROR has occurred.");
  EXPECT_FALSE(std::filesystem::exists(drive_ / "00000001.001"));
  // The pause before ending goes through the test clock, which records it instead of the test
  // waiting.
  EXPECT_EQ(clock_.SleptMs(), 2000);
}

TEST_F(CallerRecordTest, StatusLinesFromTheCallAndTheRecord) {
  session_->exit_info.SetBaudRate(2400);
  session_->exit_info.SetCalls(42);
  // This day is shown as 03-07-94 on the second status line.
  session_->user.SetLastQwkDate(DayNumber(1994, 3, 7));
  ShowCallerStatusLines(*session_);
  EXPECT_EQ(io_->StatusLine(1).substr(0, 21), "ANN CALLER from SPRIN");
  EXPECT_EQ(io_->StatusLine(1).substr(48), "  Sec: 50       ALT-H = HangUp");
  EXPECT_EQ(io_->StatusLine(2),
            "Ostrel 3.2   2400 Baud   Last QWK: 03-07-94   Times On: 42      ALT-C = Chat  ");
}

}  // namespace
}  // namespace ostrel

// The copy routine with its error report, the screens and new bulletins of
// a packet, and the download's log lines, on a real session whose drive C:
// is a scratch directory.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/export/copy_file.hpp"
#include "door/export/download_log.hpp"
#include "door/export/packet_texts.hpp"
#include "tests/door/session_fixture.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::MakeDir;
using test::MakeFile;
using test::ReadFile;

// Local noon of a day, as a file time.
std::time_t Noon(int year, int month, int day) {
  // Zeroing the struct leaves minutes and seconds at 0. tm_year counts from 1900 and tm_mon from
  // 0, so 10 March 1995 becomes tm_year 95, tm_mon 2, tm_mday 10.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  // -1 lets mktime work out whether daylight saving applies on that day, so the result is 12:00
  // local time in either season.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

void SetFileTime(const std::string& path, std::time_t when) {
  // The access time and the modification time are both set to `when`. The copy test reads back
  // st_mtime, and the bulletin test compares these times with the last call date.
  const utimbuf times{when, when};
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// Each test gets a work directory without MESSAGES.DAT and an empty TEXT directory on drive C:.
// Screen and bulletin tests then compare the work directory's whole listing.
class PacketTextsTest : public test::SessionFixture {
 protected:
  PacketTextsTest() {
    work_ = MakeWorkDir();
    // Without this removal, DirectoryNames(work_) would also list MESSAGES.DAT, and the exact
    // lists below would not match.
    fs::remove(work_ + "/MESSAGES.DAT");
    MakeDir(drive_ / "TEXT");
  }

  // What the caller has been sent so far, row by row.
  std::string CallerText() {
    // The rows are read after Pump(), so they hold what the session has sent up to this call.
    Pump();
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) text += caller_screen_.RowText(row) + "\n";
    return text;
  }

  std::string work_;
};

// ---- The copy routine -------------------------------------------------------

TEST_F(PacketTextsTest, CopyKeepsTheBytesAndTheSourceDateAndShowsNothing) {
  MakeFile(drive_ / "TEXT/SOURCE.TXT", "packet bytes\x1A\x00\xFF");
  SetFileTime(drive_ / "TEXT/SOURCE.TXT", Noon(1995, 3, 10));
  EXPECT_EQ(CopyFile(*session_, "C:\\TEXT\\SOURCE.TXT", "C:\\COPY.TXT"), CopyResult::kOk);
  EXPECT_EQ(ReadFile(drive_ / "COPY.TXT"), ReadFile(drive_ / "TEXT/SOURCE.TXT"));
  struct stat info {};
  ASSERT_EQ(::stat((drive_ / "COPY.TXT").c_str(), &info), 0);
  // The copy must carry over the source's modification time, not the time of the copy.
  EXPECT_EQ(info.st_mtime, Noon(1995, 3, 10));
  EXPECT_EQ(CallerText().find("ERROR"), std::string::npos);
  // A successful copy shows nothing and waits no time. Each failure below waits 2000 ms.
  EXPECT_EQ(clock_.SleptMs(), 0);
}

TEST_F(PacketTextsTest, CopyFailuresAreReportedWithTheirReason) {
  MakeFile(drive_ / "TEXT/SOURCE.TXT", "the source stays whole");
  struct Case {
    const char* name;
    const char* source;
    const char* destination;
    CopyResult result;
  };
  // In the fourth case the destination names the source in lower case. Opening it fails as a
  // destination, and the check after the loop shows the source was not overwritten.
  const Case cases[] = {
      {"missing source", "C:\\DOOR.ID", "C:\\00000042.007\\DOOR.ID", CopyResult::kOpenSource},
      {"directory as source", "C:\\TEXT", "C:\\OUT.TXT", CopyResult::kOpenSource},
      {"missing destination directory", "C:\\TEXT\\SOURCE.TXT", "C:\\NODIR\\OUT.TXT",
       CopyResult::kOpenDestination},
      {"the source itself under another spelling", "C:\\TEXT\\SOURCE.TXT", "C:\\text\\source.txt",
       CopyResult::kOpenDestination},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the screen makes each search see only this case's report.
    io_->ClearScreen();
    // clock_ keeps adding across the cases, so the wait is taken as a difference. Each report adds
    // exactly 2000 ms.
    const std::int64_t slept = clock_.SleptMs();
    EXPECT_EQ(CopyFile(*session_, c.source, c.destination), c.result);
    const std::string shown = CallerText();
    EXPECT_NE(shown.find(std::string("ERROR: ") + std::string(CopyResultText(c.result))),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(std::string("Could not copy ") + c.source + " to " + c.destination),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Please notify SysOp!"), std::string::npos);
    EXPECT_EQ(clock_.SleptMs() - slept, 2000);
  }
  EXPECT_EQ(ReadFile(drive_ / "TEXT/SOURCE.TXT"), "the source stays whole");
  EXPECT_FALSE(fs::exists(drive_ / "OUT.TXT"));
  EXPECT_EQ(CopyResultText(CopyResult::kOpenSource), "Unable to open source file");
}

TEST_F(PacketTextsTest, WriteFailureLeavesNoHalfCopy) {
  // A file size limit makes the writes fail (EFBIG) past 4 KB.
  MakeFile(drive_ / "BIG.DAT", std::string(64 * 1024, 'x'));
  // With SIGXFSZ ignored, a write past the 4096-byte limit fails with EFBIG instead of ending the
  // test process. The old limit and handler are put back before any assertion can return early.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const CopyResult result = CopyHostFile(drive_ / "BIG.DAT", drive_ / "OUT.DAT");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, CopyResult::kWriteDestination);
  // After a failed write, no partial OUT.DAT may remain.
  EXPECT_FALSE(fs::exists(drive_ / "OUT.DAT"));
}

// ---- Screens and bulletins ----------------------------------------------------

TEST_F(PacketTextsTest, ScreensFollowTheCallersAnsiMode) {
  session_->config.SetWelcomeScreen("C:\\TEXT\\WELCOME");
  session_->config.SetNewsScreen("C:\\TEXT\\NEWS");
  session_->config.SetGoodbyeScreen("C:\\TEXT\\BYE");
  MakeFile(drive_ / "TEXT/WELCOME.ASC", "plain welcome");  // no .ANS
  MakeFile(drive_ / "TEXT/NEWS.ASC", "plain news");
  MakeFile(drive_ / "TEXT/NEWS.ANS", "\x1b[1mnews");
  // The goodbye screen exists in neither version.

  CopyPacketScreens(*session_);  // an ANSI caller
  // The caller uses ANSI, so only the .ANS version is taken, under the bare name NEWS plus G.
  // WELCOME has only an .ASC file and is skipped; BYE exists in neither version.
  EXPECT_EQ(test::DirectoryNames(work_), (std::vector<std::string>{"NEWSG"}));
  EXPECT_EQ(ReadFile(work_ + "/NEWSG"), "\x1b[1mnews");

  fs::remove(work_ + "/NEWSG");
  io_->SetAnsi(false);
  // Without ANSI, the .ASC versions are copied under the bare names NEWS and WELCOME, and the
  // missing goodbye screen still reports no error.
  CopyPacketScreens(*session_);
  EXPECT_EQ(test::DirectoryNames(work_), (std::vector<std::string>{"NEWS", "WELCOME"}));
  EXPECT_EQ(ReadFile(work_ + "/WELCOME"), "plain welcome");
  EXPECT_EQ(CallerText().find("ERROR"), std::string::npos);
}

TEST_F(PacketTextsTest, BulletinsAreNumberedByTheConfiguredOnesFoundAndTakenWhenNew) {
  // The previous call was on 03-10-95.
  session_->exit_info.SetLastCallDate("03-10-95");
  const auto bulletin = [&](int n, const std::string& name, const std::vector<std::string>& exts,
                            std::time_t when) {
    session_->config.SetBulletin(n, "C:\\TEXT\\" + name);
    for (const std::string& ext : exts) {
      MakeFile(drive_ / ("TEXT/" + name + ext), name + ext);
      SetFileTime(drive_ / ("TEXT/" + name + ext), when);
    }
  };
  // Slot numbers do not decide the file names. The n of BLT-1.n counts the configured bulletins
  // found so far, old ones included. B1 (1st) and B3 (2nd, the day before) are older than the last
  // call and not copied. B4 (3rd, the same day) is taken, which gives BLT-1.3.
  bulletin(1, "B1", {".ASC", ".ANS"}, Noon(1995, 3, 1));  // found 1st, old
  bulletin(2, "B2", {}, Noon(1995, 3, 20));               // configured, missing
  bulletin(3, "B3", {".ASC", ".ANS"}, Noon(1995, 3, 9));  // found 2nd, the day before
  bulletin(4, "B4", {".ASC", ".ANS"}, Noon(1995, 3, 10)); // found 3rd, the same day
  bulletin(5, "B5", {".ASC"}, Noon(1995, 4, 1));          // found 4th, no .ANS version
  // With its extension the name is 32 characters, cut to 30: not found.
  bulletin(7, "LONGBULLETINNAME1234", {".ASC"}, Noon(1995, 4, 1));
  bulletin(9, "B9", {".ASC", ".ANS"}, Noon(1996, 1, 1));  // found 5th

  CopyNewBulletins(*session_);
  EXPECT_EQ(test::DirectoryNames(work_),
            (std::vector<std::string>{"BLT-1.3", "BLT-1.4", "BLT-1.5"}));
  // An ANSI caller gets the .ANS version when there is one. B5 has none, so BLT-1.4 holds its .ASC
  // text.
  EXPECT_EQ(ReadFile(work_ + "/BLT-1.3"), "B4.ANS");
  EXPECT_EQ(ReadFile(work_ + "/BLT-1.4"), "B5.ASC");
  EXPECT_EQ(ReadFile(work_ + "/BLT-1.5"), "B9.ANS");

  // A caller without ANSI gets the plain versions.
  for (const std::string& name : test::DirectoryNames(work_)) fs::remove(work_ + "/" + name);
  io_->SetAnsi(false);
  CopyNewBulletins(*session_);
  EXPECT_EQ(ReadFile(work_ + "/BLT-1.3"), "B4.ASC");
  EXPECT_EQ(ReadFile(work_ + "/BLT-1.5"), "B9.ASC");
}

// ---- Log lines ------------------------------------------------------------------

TEST(DownloadLogTest, BothLogStyles) {
  // 7 March 21:07:45 appears as "07-Mar 21:07:45" in the first style and as "21:07:45" in the
  // second.
  const DateTime at{.year = 2026, .month = 3, .day = 7, .hour = 21, .minute = 7, .second = 45};
  // The second argument picks the style. false gives "> dd-Mon hh:mm:ss OSTREL n ...", true gives
  // the time, two spaces, the count and "thru Ostrel". A count of 0 is printed as it is.
  EXPECT_EQ(MessagesDownloadedLine(at, false, 12), "> 07-Mar 21:07:45 OSTREL 12 messages downloaded");
  EXPECT_EQ(FilesDownloadedLine(at, false, 0), "> 07-Mar 21:07:45 OSTREL 0 files downloaded");
  EXPECT_EQ(MessagesDownloadedLine(at, true, 12), "> 21:07:45  12 messages downloaded thru Ostrel");
  EXPECT_EQ(FilesDownloadedLine(at, true, 2), "> 21:07:45  2 files downloaded thru Ostrel");
}

}  // namespace
}  // namespace ostrel

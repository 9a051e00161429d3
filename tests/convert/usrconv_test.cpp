// USRCONV run as the sysop runs it: the question, the answers, the files it
// leaves behind and their bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>

#include <csignal>
#include <chrono>
#include <string>
#include <vector>

#include "tests/convert/child_process.hpp"

namespace ostrel {
namespace {

using test::ByteVec;
using test::DiffOffsets;
using test::Place;
using test::ReadBytes;
using test::RunProgram;
using test::TempDir;
using test::Text;
using test::WriteBytes;

constexpr std::size_t kOldSize = 1240;
constexpr std::size_t kNewSize = 1245;

const std::string kQuestion =
    "WARNING: This program should only be used on 3.0 version of OSUSER.DAT!\n"
    "\n"
    "Do you wish to continue (y/N)? \n";
const std::string kConverting = "Converting old 3.0 OSUSER.DAT to 3.1 format...\n";

std::string Usrconv() { return test::ProgramPath("usrconv"); }

// A 3.0 record: the name, a few board flags, the 400 bytes the new layout
// drops filled with a pattern, and the four settings.
ByteVec OldUser(const std::string& name, int board, std::uint8_t settings_seed) {
  ByteVec rec(kOldSize, 0);
  Place(rec, 0, Text(name));
  rec[36 + (board - 1)] = 1;           // Selected
  rec[236 + (board - 1)] = 1;          // AllMail
  rec[436 + 199] = 1;                  // PersonalOnly, board 200
  rec[636 + (board - 1)] = 2;          // OwnMail as some old writer stored it
  for (std::size_t i = 836; i < 1236; ++i) rec[i] = 0xAB;
  Place(rec, 1236, {1, static_cast<std::uint8_t>(settings_seed % 2), static_cast<std::uint8_t>('0' + settings_seed),
                    static_cast<std::uint8_t>('1' + settings_seed % 3)});
  return rec;
}

// What the new record must be, built from the old bytes by the layout rules:
// the name by value (length clamped to 35), bytes 36..835 as stored, saved
// pointers zero, the settings, NetStatus 0, LastQwkDate 138792 (01-01-1980).
ByteVec Expected(const ByteVec& old, std::size_t at = 0) {
  ByteVec rec(kNewSize, 0);
  std::size_t len = std::min<std::size_t>(old[at], 35);
  rec[0] = static_cast<std::uint8_t>(len);
  std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(at + 1), len, rec.begin() + 1);
  std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(at + 36), 800, rec.begin() + 36);
  rec[1236] = old[at + 1236] != 0;
  rec[1237] = old[at + 1237] != 0;
  rec[1238] = old[at + 1238];
  rec[1239] = old[at + 1239];
  Place(rec, 1241, {0x28, 0x1E, 0x02, 0x00});
  return rec;
}

ByteVec Join(const std::vector<ByteVec>& parts) {
  ByteVec all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(UsrconvTest, AnythingButYAbortsAndTouchesNothing) {
  const std::vector<std::pair<const char*, std::string>> answers = {
      {"n", "n"}, {"N", "N"}, {"Enter", "\n"}, {"other key", "x"}, {"end of input", ""},
      {"Y after another key", "nY"}};
  for (const auto& [what, input] : answers) {
    SCOPED_TRACE(what);
    TempDir dir;
    ByteVec original = OldUser("John Doe", 1, 0);
    WriteBytes(dir / "OSUSER.DAT", original);

    auto result = RunProgram(Usrconv(), {}, dir.Path(), input);

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, kQuestion + "Aborted...\n");
    EXPECT_EQ(ReadBytes(dir / "OSUSER.DAT"), original);
    EXPECT_THAT(dir.Names(), ::testing::ElementsAre("OSUSER.DAT"));
  }
}

TEST(UsrconvTest, ConvertsEveryRecordAndKeepsTheOldFile) {
  for (const std::string answer : {"Y", "y"}) {
    SCOPED_TRACE(answer);
    TempDir dir;
    ByteVec first = OldUser("John Doe                 ", 1, 1);
    // Bytes past the name's length are not part of it.
    ByteVec second = OldUser("Ann", 200, 2);
    second[10] = 'Q';
    ByteVec damaged = OldUser("Long", 7, 3);
    damaged[0] = 0xFF;  // length byte past the capacity
    // A partial record at the end is not a record; OSUSER.OLD keeps it.
    ByteVec tail(100, 0x77);
    ByteVec original = Join({first, second, damaged, tail});
    WriteBytes(dir / "OSUSER.DAT", original);

    auto result = RunProgram(Usrconv(), {}, dir.Path(), answer);

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, kQuestion + kConverting + "\nDone!\n");
    auto converted = ReadBytes(dir / "OSUSER.DAT");
    ASSERT_TRUE(converted);
    ByteVec expected = Join({Expected(first), Expected(second), Expected(damaged)});
    EXPECT_EQ(converted->size(), 3 * kNewSize);
    EXPECT_EQ(DiffOffsets(*converted, expected), std::vector<std::size_t>{});
    EXPECT_EQ(ReadBytes(dir / "OSUSER.OLD"), original);
    EXPECT_THAT(dir.Names(), ::testing::ElementsAre("OSUSER.DAT", "OSUSER.OLD"));
  }
}

TEST(UsrconvTest, MissingFileReportsAndCreatesNothing) {
  TempDir dir;

  auto result = RunProgram(Usrconv(), {}, dir.Path(), "Y");

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kQuestion + kConverting + "\n\aOSUSER.DAT not found! Aborting...\n");
  EXPECT_THAT(dir.Names(), ::testing::IsEmpty());
}

TEST(UsrconvTest, MissingFilePausesTwoSecondsOnTheScaledClock) {
  TempDir dir;
  auto start = std::chrono::steady_clock::now();

  auto result = RunProgram(Usrconv(), {}, dir.Path(), "Y", {{"OSTREL_PAUSE_SCALE", "0.1"}});

  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_GE(elapsed, std::chrono::milliseconds(180));
}

TEST(UsrconvTest, EmptyFileGivesEmptyDatAndOld) {
  TempDir dir;
  WriteBytes(dir / "OSUSER.DAT", {});

  auto result = RunProgram(Usrconv(), {}, dir.Path(), "Y");

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kQuestion + kConverting + "\nDone!\n");
  EXPECT_EQ(ReadBytes(dir / "OSUSER.DAT"), ByteVec{});
  EXPECT_EQ(ReadBytes(dir / "OSUSER.OLD"), ByteVec{});
  EXPECT_THAT(dir.Names(), ::testing::ElementsAre("OSUSER.DAT", "OSUSER.OLD"));
}

TEST(UsrconvTest, SecondRunConvertsTheConvertedFileAgain) {
  TempDir dir;
  ByteVec original = Join({OldUser("John Doe", 1, 1), OldUser("Ann Smith", 3, 2)});
  WriteBytes(dir / "OSUSER.DAT", original);
  ASSERT_EQ(RunProgram(Usrconv(), {}, dir.Path(), "Y").exit_code, 0);
  ByteVec first_result = *ReadBytes(dir / "OSUSER.DAT");

  auto result = RunProgram(Usrconv(), {}, dir.Path(), "y");

  EXPECT_EQ(result.exit_code, 0);
  // OSUSER.OLD now holds the first run's result; its 2490 bytes read as two
  // 1240-byte records and a 10-byte tail.
  EXPECT_EQ(ReadBytes(dir / "OSUSER.OLD"), first_result);
  ByteVec expected = Join({Expected(first_result, 0), Expected(first_result, kOldSize)});
  EXPECT_EQ(ReadBytes(dir / "OSUSER.DAT"), expected);
}

TEST(UsrconvTest, FindsTheFilesWhateverTheirCase) {
  TempDir dir;
  ByteVec original = OldUser("John Doe", 1, 1);
  WriteBytes(dir / "osuser.dat", original);
  WriteBytes(dir / "osuser.old", {1, 2, 3});

  auto result = RunProgram(Usrconv(), {}, dir.Path(), "Y");

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(ReadBytes(dir / "osuser.dat"), Expected(original));
  EXPECT_EQ(ReadBytes(dir / "osuser.old"), original);
  EXPECT_THAT(dir.Names(), ::testing::ElementsAre("osuser.dat", "osuser.old"));
}

// A failure with no message of its own: a run-time error report, exit code
// 1, OSUSER.DAT as it was and no half-built OSUSER.NEW left behind.
TEST(UsrconvTest, UnexpectedFailureKeepsDatAndRemovesNewFile) {
  for (const std::string blocker : {"OSUSER.NEW", "OSUSER.OLD"}) {
    SCOPED_TRACE(blocker);
    TempDir dir;
    ByteVec original = OldUser("John Doe", 1, 1);
    WriteBytes(dir / "OSUSER.DAT", original);
    // A directory in the way of a file the program must create or replace.
    std::filesystem::create_directories(dir / blocker + "/x");

    auto result = RunProgram(Usrconv(), {}, dir.Path(), "Y");

    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.out, ::testing::StartsWith(kQuestion + kConverting + "\a\nRun-time error "));
    EXPECT_EQ(ReadBytes(dir / "OSUSER.DAT"), original);
    EXPECT_THAT(dir.Names(), ::testing::ElementsAre("OSUSER.DAT", blocker));
  }
}

// From a terminal the key is taken at once, without Enter and without echo,
// and the terminal is left as it was found.
TEST(UsrconvTest, ReadsOneKeyFromTerminalInRawModeAndRestoresIt) {
  TempDir dir;
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
    ::setenv("OSTREL_PAUSE_SCALE", "0", 1);
    std::string program = Usrconv();
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Wait until the program has switched the terminal out of line mode.
  termios tio{};
  while (std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(::tcgetattr(master, &tio), 0);
    if ((tio.c_lflag & ICANON) == 0) break;
    ::usleep(10000);
  }
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
  ASSERT_EQ(::write(master, "y", 1), 1);

  std::string out;
  char buf[512];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // the program has ended (EIO on the master)
    out.append(buf, static_cast<std::size_t>(n));
  }
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    ::usleep(10000);
  }
  if (done != pid) {
    // Still waiting for a key it should already have taken.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_EQ(::tcgetattr(master, &tio), 0);
  ::close(master);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_THAT(out, ::testing::HasSubstr("(y/N)? \r\nConverting old 3.0"));
  EXPECT_THAT(out, ::testing::HasSubstr("OSUSER.DAT not found! Aborting..."));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

}  // namespace
}  // namespace ostrel

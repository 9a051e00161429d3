// DORINFO1.DEF, the standard drop file.
#include "formats/dorinfo.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/dos_error.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

// The thirteen lines, joined with `eol`.
std::string DropFile(const std::vector<std::string>& lines, std::string_view eol = "\r\n") {
  std::string text;
  // Every line gets `eol`, including the last one.
  for (const std::string& line : lines) text += line + std::string(eol);
  return text;
}

std::vector<std::string> RemoteLines() {
  // The fourth line is the port, the fifth the speed, the tenth graphics, the eleventh the
  // security level and the twelfth the minutes left.
  return {"The Lighthouse BBS", "SAM", "SYSOP", "COM2", "2400 BAUD,N,8,1", "0", "JOHN",
          "DOE", "Springfield, IL", "1", "100", "45", "-1"};
}

TEST(DropFileTest, RemoteAnsiCaller) {
  DropFileInfo info;
  // The port number comes from the digits after COM, and the speed from the leading number of the
  // fifth line. The full name is first name, a blank and last name. Graphics "1" means ANSI.
  ASSERT_EQ(ParseDropFile(DropFile(RemoteLines()), info).status, DropFileStatus::kOk);
  EXPECT_EQ(info.board_name, "The Lighthouse BBS");
  EXPECT_EQ(info.sysop_first_name, "SAM");
  EXPECT_EQ(info.sysop_last_name, "SYSOP");
  EXPECT_EQ(info.port, 2);
  EXPECT_FALSE(info.local);
  EXPECT_EQ(info.baud, 2400u);
  EXPECT_EQ(info.caller_first_name, "JOHN");
  EXPECT_EQ(info.caller_last_name, "DOE");
  EXPECT_EQ(info.full_name, "JOHN DOE");
  EXPECT_EQ(info.location, "Springfield, IL");
  EXPECT_TRUE(info.ansi);
  EXPECT_EQ(info.security_level, 100);
  EXPECT_EQ(info.minutes_left, 45);
}

TEST(DropFileTest, LocalPlainCallerWithUnixLineEndsAndNoFinalLineEnd) {
  std::vector<std::string> lines = RemoteLines();
  // COM0 means a local caller. An empty last name gives a full name with no trailing blank, and
  // pop_back drops the final "\n".
  lines[3] = "COM0";
  lines[4] = "0 BAUD,N,8,1";
  lines[7] = "";  // a one-word name
  lines[9] = "0";
  std::string text = DropFile(lines, "\n");
  text.pop_back();
  DropFileInfo info;
  ASSERT_EQ(ParseDropFile(text, info).status, DropFileStatus::kOk);
  EXPECT_TRUE(info.local);
  EXPECT_EQ(info.port, 0);
  EXPECT_EQ(info.baud, 0u);
  EXPECT_FALSE(info.ansi);
  EXPECT_EQ(info.full_name, "JOHN");
}

TEST(DropFileTest, GraphicsOtherThanZeroIsAnsiAndBlanksAroundValuesGo) {
  std::vector<std::string> lines = RemoteLines();
  // Any graphics value other than zero means ANSI. Leading and trailing blanks are trimmed before
  // numbers and names are read.
  lines[9] = "2";
  lines[10] = "  250 ";
  lines[6] = " JOHN  ";
  DropFileInfo info;
  ASSERT_EQ(ParseDropFile(DropFile(lines), info).status, DropFileStatus::kOk);
  EXPECT_TRUE(info.ansi);
  EXPECT_EQ(info.security_level, 250);
  EXPECT_EQ(info.caller_first_name, "JOHN");
}

TEST(DropFileTest, ShortFilesAndBadNumbersAreClearFailures) {
  struct Case {
    const char* what;
    std::string text;
    DropFileStatus status;
    int line;
  };
  auto with = [](int line, std::string value) {
    std::vector<std::string> lines = RemoteLines();
    lines[static_cast<std::size_t>(line - 1)] = std::move(value);
    return DropFile(lines);
  };
  std::vector<std::string> eleven = RemoteLines();
  eleven.resize(11);
  std::vector<std::string> twelve = RemoteLines();
  twelve.resize(12);
  // `line` is the one-based line that failed. For a file that is too short, it is the first
  // missing line: eleven lines give 12. Twelve lines are enough, so the thirteenth line is
  // optional. A security level of 70000 or a negative one is rejected, but negative minutes are
  // accepted.
  const std::vector<Case> cases = {
      {"empty", "", DropFileStatus::kTooShort, 1},
      {"eleven lines", DropFile(eleven), DropFileStatus::kTooShort, 12},
      {"twelve lines is enough", DropFile(twelve), DropFileStatus::kOk, 0},
      {"port text", with(4, "LPT1"), DropFileStatus::kBadValue, 4},
      {"port without number", with(4, "COM"), DropFileStatus::kBadValue, 4},
      {"port with colon", with(4, "com1:"), DropFileStatus::kOk, 0},
      {"speed text", with(5, "FAST"), DropFileStatus::kBadValue, 5},
      {"level text", with(11, "high"), DropFileStatus::kBadValue, 11},
      {"level too big", with(11, "70000"), DropFileStatus::kBadValue, 11},
      {"level negative", with(11, "-5"), DropFileStatus::kBadValue, 11},
      {"minutes text", with(12, "12min"), DropFileStatus::kBadValue, 12},
      {"minutes negative", with(12, "-3"), DropFileStatus::kOk, 0},
      {"garbage bytes", std::string("\x00\xff\r\n\x1a", 5), DropFileStatus::kTooShort, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropFileInfo info;
    // On any failure the parser must leave `info` as it was.
    info.board_name = "untouched";
    const DropFileResult r = ParseDropFile(c.text, info);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.line, c.line);
    if (r.status != DropFileStatus::kOk) {
      EXPECT_EQ(info.board_name, "untouched");
    }
  }
}

TEST(DropFileTest, ReadsTheFile) {
  test::TempDir dir;
  DropFileInfo info;
  ASSERT_EQ(ReadDropFile(dir.Write("DORINFO1.DEF", DropFile(RemoteLines())), info).status,
            DropFileStatus::kOk);
  EXPECT_EQ(info.full_name, "JOHN DOE");
  // A missing file gives kOpenFailed and carries the file-not-found code in dos_error.
  const DropFileResult missing = ReadDropFile(dir / "none", info);
  EXPECT_EQ(missing.status, DropFileStatus::kOpenFailed);
  EXPECT_EQ(missing.dos_error, kDosFileNotFound);
}

TEST(DropFileTest, RandomBytesNeverCrash) {
  // The fixed seed makes every run use the same inputs. Only the absence of a crash is checked.
  std::mt19937 random(1);
  const std::string alphabet = "0123456789 -COMBAUD,\r\n\x1a\xff";
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 200, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    DropFileInfo info;
    (void)ParseDropFile(text, info);
  }
}

}  // namespace
}  // namespace ostrel

// FILES.BBS lines.
#include "formats/files_bbs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_error.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

TEST(FilesBbsTest, ParsesOneLine) {
  using K = FilesBbsLineKind;
  struct Case {
    std::string line;
    K kind;
    std::string name;
    std::string description;
  };
  // The name runs up to the first space. The description starts after the run of spaces that
  // follows and keeps its inner and trailing blanks. A line that starts with a blank is a
  // continuation. `text` always keeps the raw line.
  const std::vector<Case> cases = {
      {"PKZ204G.EXE  PKZIP 2.04g archiver", K::kFile, "PKZ204G.EXE", "PKZIP 2.04g archiver"},
      {"README.TXT", K::kFile, "README.TXT", ""},
      {"README.TXT     ", K::kFile, "README.TXT", ""},
      {"A.ZIP x  y ", K::kFile, "A.ZIP", "x  y "},
      // Words are split at spaces only: a tab stays in the name.
      {"TAB.ZIP\tdesc here", K::kFile, "TAB.ZIP\tdesc", "here"},
      {" | continued description", K::kContinuation, "", ""},
      {"", K::kEmpty, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const FilesBbsLine parsed = ParseFilesBbsLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_EQ(parsed.text, c.line);
    EXPECT_EQ(parsed.file_name, c.name);
    EXPECT_EQ(parsed.description, c.description);
  }
}

TEST(FilesBbsTest, SplitsLinesCutsLongOnesAndStopsAtCtrlZ) {
  const std::string long_line = "LONG.ZIP " + std::string(150, 'd');
  // Lines end at "\r\n", "\n" or a lone "\r". A line over 100 characters is cut to 100. Everything
  // after Ctrl-Z is dropped, while a last line with no line end is kept.
  const std::string text = "A.ZIP one\r\nB.ZIP two\n\n" + long_line + "\r\n C cont\rD.ZIP\r\n" +
                           "LAST.ZIP no line end\x1a" + "GHOST.ZIP after the end\r\n";
  const std::vector<std::string> lines = SplitFilesBbsText(text);
  const std::vector<std::string> expected = {
      "A.ZIP one", "B.ZIP two", "", long_line.substr(0, 100), " C cont", "D.ZIP",
      "LAST.ZIP no line end"};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(SplitFilesBbsText("").empty());
}

TEST(FilesBbsTest, ReadsAWholeFile) {
  test::TempDir dir;
  std::vector<FilesBbsLine> lines;
  const std::string path =
      dir.Write("FILES.BBS", "A.ZIP  first\r\n  more about A\r\nB.ZIP\r\n");
  // Each line of the file is parsed. A missing file returns kDosFileNotFound and leaves `lines`
  // empty.
  ASSERT_EQ(ReadFilesBbs(path, lines), 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].file_name, "A.ZIP");
  EXPECT_EQ(lines[0].description, "first");
  EXPECT_EQ(lines[1].kind, FilesBbsLineKind::kContinuation);
  EXPECT_EQ(lines[1].text, "  more about A");
  EXPECT_EQ(lines[2].file_name, "B.ZIP");
  EXPECT_EQ(ReadFilesBbs(dir / "none", lines), kDosFileNotFound);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace ostrel

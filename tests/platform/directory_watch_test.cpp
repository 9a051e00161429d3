// The watch on a directory's names: removing and renaming a name is seen
// once; writing into a file or creating one changes no name that leads to an
// open file; a directory that goes takes the watch with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/directory_watch.hpp"
#include "temp_dir.hpp"

namespace ostrel {
namespace {

using test::MakeFile;
using test::TempDir;

TEST(DirectoryWatch, SeesEveryChangeOfANameOnce) {
  TempDir dir;
  MakeFile(dir / "A.BBS", "a");
  MakeFile(dir / "B.BBS", "b");
  DirectoryWatch watch;
  ASSERT_TRUE(watch.Start(dir.Path()));  // the test directory is on a local file system
  EXPECT_FALSE(watch.Changed());

  struct Case {
    const char* what;
    std::function<void()> act;
    bool changed;
  };
  const Case cases[] = {
      {"a write into a file", [&] { MakeFile(dir / "A.BBS", "new contents"); }, false},
      {"a new file", [&] { MakeFile(dir / "C.BBS"); }, false},
      {"a file renamed over another",
       [&] { std::filesystem::rename(dir / "C.BBS", dir / "A.BBS"); }, true},
      {"a file renamed away", [&] { std::filesystem::rename(dir / "A.BBS", dir / "A.BAK"); },
       true},
      {"a file removed", [&] { std::filesystem::remove(dir / "B.BBS"); }, true},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(watch.Changed(), c.changed) << c.what;
    EXPECT_FALSE(watch.Changed()) << c.what << ": seen once";
    EXPECT_TRUE(watch.Watching()) << c.what;
  }
}

TEST(DirectoryWatch, ADirectoryThatGoesEndsTheWatch) {
  TempDir dir;
  const std::string watched = dir / "BASE";
  std::filesystem::create_directory(watched);
  DirectoryWatch watch;
  ASSERT_TRUE(watch.Start(watched));
  std::filesystem::rename(watched, dir / "OLD");
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Watching());
  EXPECT_TRUE(watch.Changed()) << "without a watch every look is a change";

  EXPECT_FALSE(watch.Start(dir / "MISSING"));
  EXPECT_FALSE(watch.Watching());
}

}  // namespace
}  // namespace ostrel

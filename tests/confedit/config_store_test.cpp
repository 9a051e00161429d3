// Opening, creating and saving the configuration file, and the board names
// the new record takes from MESSAGES.RA.
#include "confedit/config_store.hpp"

#include <gtest/gtest.h>

#include "confedit/board_names.hpp"
#include "tests/confedit/confedit_fixture.hpp"

namespace ostrel {
namespace {

using test::ByteVec;
using test::MakeDir;
using test::MakeFile;
using test::PathsWith;
using test::FileBytes;
using test::TempDir;
using test::WriteBytes;

// The search order is built up one file at a time. OSTREL_DRIVE_C maps drive C: onto the scratch
// directory, so "C:\RA" is dir/ra and "C:\OTHER" is dir/other. With no RA and no argument, the
// working directory's copy is found; once RA names a directory that holds one, that copy outranks
// it; and an argument naming an existing file outranks both.
TEST(MessagesRaSearch, ArgumentThenRaThenCurrentDirectory) {
  TempDir dir;
  MakeDir(dir / "ra");
  MakeDir(dir / "cwd");
  MakeDir(dir / "other");
  test::WorkingDirectoryGuard in_cwd(dir / "cwd");
  const std::string c = dir.Path();

  // Nothing anywhere.
  EXPECT_FALSE(FindMessagesRa(PathsWith({{"OSTREL_DRIVE_C", c}}), std::nullopt));

  MakeFile(dir / "cwd/MESSAGES.RA", "x");
  // A file found in the working directory is shown by its bare name, with no drive or directory in
  // front.
  auto cwd = FindMessagesRa(PathsWith({{"OSTREL_DRIVE_C", c}}), std::nullopt);
  ASSERT_TRUE(cwd);
  EXPECT_EQ(cwd->shown, "MESSAGES.RA");

  // RA + "\MESSAGES.RA", found in any case on disk.
  MakeFile(dir / "ra/messages.ra", "x");
  // The shown path keeps the DOS spelling built from RA, while host is the lower-case file really
  // on disk, so the lookup matches the name in any case.
  auto ra = FindMessagesRa(PathsWith({{"OSTREL_DRIVE_C", c}, {"RA", "C:\\RA"}}), std::nullopt);
  ASSERT_TRUE(ra);
  EXPECT_EQ(ra->shown, "C:\\RA\\MESSAGES.RA");
  EXPECT_EQ(ra->host, dir / "ra/messages.ra");
  // RA + "MESSAGES.RA" when RA ends in "\".
  ra = FindMessagesRa(PathsWith({{"OSTREL_DRIVE_C", c}, {"RA", "C:\\RA\\"}}), std::nullopt);
  ASSERT_TRUE(ra);
  EXPECT_EQ(ra->host, dir / "ra/messages.ra");

  // The argument first; an argument that names nothing falls through.
  MakeFile(dir / "other/BOARDS.RA", "x");
  // BOARDS.RA exists under C:\OTHER, so the argument is taken as it stands even though its name is
  // not MESSAGES.RA.
  auto arg = FindMessagesRa(PathsWith({{"OSTREL_DRIVE_C", c}, {"RA", "C:\\RA"}}),
                            std::string("C:\\OTHER\\BOARDS.RA"));
  ASSERT_TRUE(arg);
  EXPECT_EQ(arg->shown, "C:\\OTHER\\BOARDS.RA");
  // NONE.RA does not exist, so the search does not fail but falls back to RA's directory.
  arg = FindMessagesRa(PathsWith({{"OSTREL_DRIVE_C", c}, {"RA", "C:\\RA"}}),
                       std::string("C:\\OTHER\\NONE.RA"));
  ASSERT_TRUE(arg);
  EXPECT_EQ(arg->shown, "C:\\RA\\MESSAGES.RA");
  // A directory is not a file.
  EXPECT_EQ(FindMessagesRa(PathsWith({{"OSTREL_DRIVE_C", c}}), std::string("C:\\OTHER"))->shown,
            "MESSAGES.RA");
}

// Here the working directory is c/sub on drive C: and RA is unset. The copy at the drive root wins
// and is shown as "\MESSAGES.RA"; once it is removed, the working directory's copy is found
// instead.
TEST(MessagesRaSearch, WithoutRaTheRootOfTheCurrentDriveComesFirst) {
  TempDir dir;
  MakeDir(dir / "c/sub");
  MakeFile(dir / "c/MESSAGES.RA", "x");
  MakeFile(dir / "c/sub/MESSAGES.RA", "x");
  test::WorkingDirectoryGuard in_sub(dir / "c/sub");
  auto found = FindMessagesRa(PathsWith({{"OSTREL_DRIVE_C", dir / "c"}}), std::nullopt);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->shown, "\\MESSAGES.RA");
  EXPECT_EQ(found->host, dir / "c/MESSAGES.RA");
  std::filesystem::remove(dir / "c/MESSAGES.RA");
  found = FindMessagesRa(PathsWith({{"OSTREL_DRIVE_C", dir / "c"}}), std::nullopt);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->host, dir / "c/sub/MESSAGES.RA");
}

// ReadBoardNames returns 200 entries in each case. Board 7 was written with an empty name, boards
// past the end of a 3-record file come back empty, and a missing file gives 200 empty strings.
TEST(BoardNames, ShortAndMissingFilesGiveEmptyNames) {
  TempDir dir;
  test::WriteMessagesRa(dir / "MESSAGES.RA", 200);
  std::vector<std::string> names = ReadBoardNames(dir / "MESSAGES.RA");
  ASSERT_EQ(names.size(), 200u);
  EXPECT_EQ(names[0], "Board number 1");
  EXPECT_EQ(names[6], "");
  EXPECT_EQ(names[199], "Last Board");

  test::WriteMessagesRa(dir / "SHORT.RA", 3);
  names = ReadBoardNames(dir / "SHORT.RA");
  ASSERT_EQ(names.size(), 200u);
  EXPECT_EQ(names[2], "Board number 3");
  EXPECT_EQ(names[3], "");

  EXPECT_EQ(ReadBoardNames(dir / "NONE.RA"), std::vector<std::string>(200));
  // In the pick list an empty name is shown as "[NotUsed]"; any other name is shown unchanged.
  EXPECT_EQ(PickListText(""), "[NotUsed]");
  EXPECT_EQ(PickListText("Local Chat"), "Local Chat");
}

// Each pass covers one case: no file, a 5-byte file and a 100-byte file, all handled as a new
// file. Open leaves the file at 0 bytes and fills the record with defaults, whose short names come
// from names ("General Chatter" cut to 10 characters gives "General Ch"). Only Save writes the
// record out.
TEST(ConfigStore, MissingOrShortFileIsCreatedEmptyWithDefaults) {
  TempDir dir;
  std::vector<std::string> names(200);
  names[0] = "General Chatter";
  for (const char* content : {"", "short", "100"}) {
    const std::string path = dir / "OSTREL.CFG";
    if (std::string(content) == "100") {
      MakeFile(path, std::string(100, 'z'));
    } else if (*content != '\0') {
      MakeFile(path, content);
    }
    ConfigStore store;
    ASSERT_EQ(store.Open(path, names), 0);
    EXPECT_TRUE(store.Created());
    EXPECT_EQ(FileBytes(path).size(), 0u) << content;
    EXPECT_EQ(store.Config(), DoorConfig::Defaults(names));
    EXPECT_EQ(store.Config().ConfShortName(1), "General Ch");
    ASSERT_EQ(store.Save(), 0);
    store.Close();
    ByteVec saved = FileBytes(path);
    EXPECT_EQ(saved, ByteVec(store.Config().bytes.begin(), store.Config().bytes.end()));
  }
}

// A 6000-byte file filled with i * 7 (wrapping at 256) is long enough, so Open reads its first
// kSize bytes and does not create a new file.
TEST(ConfigStore, ExistingFileIsReadAndOnlyTheRecordRewritten) {
  TempDir dir;
  const std::string path = dir / "OSTREL.CFG";
  ByteVec original(6000);
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<std::uint8_t>(i * 7);
  WriteBytes(path, original);

  ConfigStore store;
  ASSERT_EQ(store.Open(path, {}), 0);
  EXPECT_FALSE(store.Created());
  EXPECT_TRUE(std::equal(store.Config().bytes.begin(), store.Config().bytes.end(),
                         original.begin()));
  store.Config().SetSysopName("New Sysop");
  ASSERT_EQ(store.Save(), 0);
  store.Close();

  ByteVec expected = original;
  // The expected file is the original with only its first kSize bytes replaced. Save stamps
  // version "3.1" along with the edited name, and every byte after the record stays as it was.
  DoorConfig edited;
  std::copy_n(original.begin(), DoorConfig::kSize, edited.bytes.begin());
  edited.SetSysopName("New Sysop");
  edited.SetVersion("3.1");
  std::copy(edited.bytes.begin(), edited.bytes.end(), expected.begin());
  EXPECT_EQ(FileBytes(path), expected);
}

// Open returns nonzero when the file's directory does not exist.
TEST(ConfigStore, FileThatCannotBeCreatedIsAFailure) {
  TempDir dir;
  ConfigStore store;
  EXPECT_NE(store.Open(dir / "no/such/dir/OSTREL.CFG", {}), 0);
}

}  // namespace
}  // namespace ostrel

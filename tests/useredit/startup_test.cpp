// The start-up checks: arguments, the configuration record, MESSAGES.RA and
// the board names of the pick list.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/dos_error.hpp"
#include "tests/useredit/user_fixture.hpp"
#include "useredit/board_names.hpp"
#include "useredit/startup.hpp"

namespace ostrel {
namespace {

// Builds DosPaths whose variable lookup reads only `env`, so each test sets OSTREL_DRIVE_C and RA
// without touching the process environment; a name missing from the map counts as unset.
DosPaths PathsWith(std::map<std::string, std::string> env) {
  return DosPaths([env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(EditorStartup, ArgumentAndConfigurationFailures) {
  test::TempDir dir;
  DosPaths paths = PathsWith({{"OSTREL_DRIVE_C", dir.Path()}});
  // 5473 zero bytes is one byte short of the 5474 the editor reads, so the file exists yet is
  // reported as an error opening it, not as not found.
  test::WriteBytes(dir / "SHORT.CFG", test::ByteVec(5473, 0));
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{}, "\aYou must pass the name of your OSTREL.CFG file on the command line!\n"},
      {{"c:\\ostrel.cfg"}, "\aC:\\OSTREL.CFG not found!\n"},
      {{"q:\\ostrel.cfg"}, "\aQ:\\OSTREL.CFG not found!\n"},  // unmapped drive
      {{"c:\\short.cfg"}, "\aError opening C:\\SHORT.CFG!\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EditorArguments args;
    DoorConfig config;
    // A start-up failure gives back exit code 0 rather than nullopt, and `out` holds exactly one
    // line, upper-cased and led by a bell character.
    EXPECT_EQ(ReadEditorConfig(c.args, paths, out, args, config), 0);
    EXPECT_EQ(out.str(), c.line);
  }
}

TEST(EditorStartup, ReadsTheUserEditorPartOfTheConfiguration) {
  test::TempDir dir;
  DosPaths paths = PathsWith({{"OSTREL_DRIVE_C", dir.Path()}});
  DoorConfig written = DoorConfig::Defaults();
  written.SetUserFilePath("C:\\OSTREL\\");
  written.bytes[5480] = 0x55;  // past the 5474 bytes the editor reads
  test::ByteVec bytes(written.bytes.begin(), written.bytes.end());
  test::WriteBytes(dir / "OSTREL.CFG", bytes);

  std::ostringstream out;
  EditorArguments args;
  DoorConfig config;
  // nullopt means start-up may go on; the second argument is kept as args.messages.
  EXPECT_EQ(ReadEditorConfig({"C:\\ostrel.cfg", "C:\\RA\\MESSAGES.RA"}, paths, out, args, config),
            std::nullopt);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(args.messages, "C:\\RA\\MESSAGES.RA");
  EXPECT_EQ(config.UserFilePath(), "C:\\OSTREL\\");
  // Only the first 5474 bytes come from the file, so the byte written as 0x55 reads back as 0.
  EXPECT_EQ(config.bytes[5480], 0);

  UserFilePaths files = UserFilesOf(config, paths);
  EXPECT_EQ(files.user_file, dir.Path() + "/OSTREL/OSUSER.DAT");
  EXPECT_EQ(files.temp_file, dir.Path() + "/OSTREL/OSU.TMP");
  EXPECT_EQ(CantOpenUserFileText(files), "Can't open C:\\OSTREL\\OSUSER.DAT!");
}

TEST(MessagesRaSearch, TheFirstCandidateThatExistsWins) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "RA");
  std::filesystem::create_directories(dir / "work");
  std::filesystem::create_directories(dir / "RADIR");
  DosPaths paths = PathsWith({{"OSTREL_DRIVE_C", dir.Path()}, {"RA", "C:\\RA"}});
  DosPaths paths_no_ra = PathsWith({{"OSTREL_DRIVE_C", dir.Path()}});
  DosPaths paths_bare_ra = PathsWith({{"OSTREL_DRIVE_C", dir.Path()}, {"RA", "C:\\RADIR\\"}});

  // Nothing exists anywhere.
  EXPECT_EQ(FindMessagesRa(paths, std::nullopt), std::nullopt);

  // RA given with a trailing backslash still joins to dir/RADIR/MESSAGES.RA.
  test::WriteBytes(dir / "RADIR/MESSAGES.RA", {});
  auto found = FindMessagesRa(paths_bare_ra, std::nullopt);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->host_path, dir.Path() + "/RADIR/MESSAGES.RA");

  test::WriteBytes(dir / "RA/messages.ra", {});  // any case on disk
  found = FindMessagesRa(paths, std::nullopt);
  ASSERT_TRUE(found);
  // The DOS name is the upper-case candidate, while host_path is the file as it is spelled on
  // disk.
  EXPECT_EQ(found->dos_path, "C:\\RA\\MESSAGES.RA");
  EXPECT_EQ(found->host_path, dir.Path() + "/RA/messages.ra");

  // A second argument is the only place looked at.
  EXPECT_EQ(FindMessagesRa(paths, std::string("C:\\NONE\\MESSAGES.RA")), std::nullopt);

  // Without RA: the root of the current drive, then the working directory.
  std::filesystem::path saved = std::filesystem::current_path();
  // The working directory is shared by the whole process, so it was saved above and is put back
  // once these checks are done.
  std::filesystem::current_path(dir / "work");
  EXPECT_EQ(FindMessagesRa(paths_no_ra, std::nullopt), std::nullopt);
  test::WriteBytes(dir / "work/MESSAGES.RA", {});
  found = FindMessagesRa(paths_no_ra, std::nullopt);
  EXPECT_TRUE(found && found->dos_path == "MESSAGES.RA");
  // Once both exist, the root of drive C: (dir itself) wins over the working directory and is
  // named "\MESSAGES.RA".
  test::WriteBytes(dir / "MESSAGES.RA", {});
  found = FindMessagesRa(paths_no_ra, std::nullopt);
  EXPECT_TRUE(found && found->dos_path == "\\MESSAGES.RA");
  std::filesystem::current_path(saved);
}

TEST(BoardNamesTest, MissingRecordsAndEmptyNamesShowAsNotUsed) {
  test::TempDir dir;
  test::ByteVec bytes;
  for (int b = 1; b <= 3; ++b) {
    BoardRecord record;
    if (b != 2) record.SetName("Board number " + std::to_string(b));
    bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
  }
  // 50 bytes cannot hold a whole record, so board 4 is treated as absent, like a board past the
  // end of the file.
  bytes.resize(bytes.size() + 50, 'x');  // a partial fourth record
  test::WriteBytes(dir / "MESSAGES.RA", bytes);

  BoardNames names({"MESSAGES.RA", dir / "MESSAGES.RA"});
  // TryReload gives back 0 on success and a DOS error code otherwise.
  ASSERT_EQ(names.TryReload(), 0);
  EXPECT_EQ(names.ItemText(1), "Board number 1");
  EXPECT_EQ(names.ItemText(2), "[NotUsed]");
  EXPECT_EQ(names.ItemText(3), "Board number 3");
  EXPECT_EQ(names.ItemText(4), "[NotUsed]");
  EXPECT_EQ(names.ItemText(200), "[NotUsed]");

  // A file that has gone keeps the names read before and reports why.
  std::filesystem::remove(dir / "MESSAGES.RA");
  // A failed reload reports the DOS error and leaves the names already loaded in place.
  EXPECT_EQ(names.TryReload(), kDosFileNotFound);
  EXPECT_EQ(names.ItemText(3), "Board number 3");
}

}  // namespace
}  // namespace ostrel

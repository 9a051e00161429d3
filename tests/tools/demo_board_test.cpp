// The demo board: every file at its documented size, readable by the
// readers the programs use, its DOS paths resolvable through the drive
// mapping it prints, and its message base consistent and varied.
#include "tools/demo_board.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/board.hpp"
#include "formats/config_ra.hpp"
#include "formats/door_config.hpp"
#include "formats/dorinfo.hpp"
#include "formats/exit_info.hpp"
#include "formats/files_ra.hpp"
#include "formats/message_base.hpp"
#include "formats/msg_consistency.hpp"
#include "platform/clock.hpp"
#include "platform/dos_path.hpp"
#include "tests/platform/run_command.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

long long FileSize(const std::string& path) {
  struct stat st {};
  // A failed stat gives -1, so a missing file fails both the fixed-size and the whole-record
  // checks.
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

DosPaths PathsFor(const DemoBoard& board) {
  // The board's environment is copied into the lambda, so the lookup does not depend on `board`
  // staying alive.
  auto env = board.env;
  return DosPaths([env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it != env.end()) return it->second;
    // Names the board does not set, such as PATH, come from the process environment, which lets
    // FindProgram search the real PATH.
    if (const char* v = std::getenv(name.c_str())) return std::string(v);  // PATH
    return std::nullopt;
  });
}

TEST(DemoBoard, FilesHaveTheirRecordSizes) {
  test::TempDir dir;
  DemoBoard board = BuildDemoBoard(dir.Path(), DemoBoardOptions{});
  // Index and header files hold one record per message, deleted ones included, so their sizes
  // scale with this count.
  const long long n = board.messages + board.deleted;
  struct Row {
    const char* file;
    long long size;  // -1: a whole number of `record` bytes
    long long record;
  };
  const Row rows[] = {
      {"OSTREL/OSTREL.CFG", 5486, 0},          {"RA/NODE1/EXITINFO.BBS", 1493, 0},
      {"RA/CONFIG.RA", 3186, 0},               {"RA/MESSAGES.RA", 200 * 128, 0},
      {"RA/FILES.RA", 200 * 126, 0},           {"RA/SYSINFO.BBS", 168, 0},
      {"RA/LASTCALL.BBS", -1, 118},            {"RA/MSGBASE/LASTREAD.BBS", 5 * 400, 0},
      {"RA/MSGBASE/MSGINFO.BBS", 406, 0},      {"RA/MSGBASE/MSGIDX.BBS", 3 * n, 0},
      {"RA/MSGBASE/MSGTOIDX.BBS", 36 * n, 0},  {"RA/MSGBASE/MSGHDR.BBS", 187 * n, 0},
      {"RA/MSGBASE/MSGTXT.BBS", -1, 256},      {"OSTREL/OSUSER.DAT", 0, 0},
  };
  for (const Row& r : rows) {
    long long size = FileSize(dir / r.file);
    // A negative `size` means only a non-empty whole multiple of `record` is required.
    if (r.size >= 0) {
      EXPECT_EQ(size, r.size) << r.file;
    } else {
      EXPECT_GT(size, 0) << r.file;
      EXPECT_EQ(size % r.record, 0) << r.file;
    }
  }
  // The default options give 150 records, so MSGHDR.BBS must be 187 × 150 = 28050 bytes.
  EXPECT_EQ(n, 150);
}

TEST(DemoBoard, RecordsReadBackThroughTheDriveMapping) {
  test::TempDir dir;
  DemoBoard board = BuildDemoBoard(dir.Path(), DemoBoardOptions{});
  DosPaths paths = PathsFor(board);

  DoorConfig config;
  ASSERT_EQ(ReadDoorConfig(board.config_path, config), 0);
  EXPECT_EQ(config.QwkBbsId(), "OSTDEMO");
  // The packer's pack and unpack programs must be found through the mapped PATH.
  EXPECT_FALSE(paths.FindProgram(config.Packer(1).PackProgram()).empty());
  EXPECT_FALSE(paths.FindProgram(config.Packer(1).UnpackProgram()).empty());

  ExitInfo exit_info;
  // Config paths are DOS paths ending in a separator; the file name is appended before Resolve
  // maps the result to a host path.
  ASSERT_EQ(ReadExitInfo(paths.Resolve(config.ExitInfoPath() + "EXITINFO.BBS"), exit_info), 0);
  EXPECT_EQ(exit_info.UserRecord(), kDemoCallerUserRecord);

  DropFileInfo drop;
  ASSERT_EQ(ReadDropFile(paths.Resolve(config.ExitInfoPath() + "DORINFO1.DEF"), drop).status,
            DropFileStatus::kOk);
  EXPECT_TRUE(drop.local);
  EXPECT_EQ(drop.security_level, kDemoCallerSecurity);

  ConfigRa ra;
  ASSERT_EQ(ReadConfigRa(paths.Resolve(config.RaSystemPath() + "Config.RA"), ra), 0);
  EXPECT_TRUE(DirectoryExists(paths.Resolve(ra.MsgBasePath())));
  EXPECT_TRUE(FileExists(paths.Resolve(ra.TextPath() + "OSTWELC.ASC")));
  EXPECT_TRUE(FileExists(paths.Resolve(ra.SystemLog())));
  EXPECT_TRUE(FileExists(paths.Resolve(config.Bulletin(1) + ".ANS")));
  EXPECT_TRUE(FileExists(paths.Resolve(config.UserFilePath() + "OSUSER.DAT")));
  EXPECT_TRUE(DirectoryExists(paths.Resolve(config.LocalMailPath())));

  BoardTable boards;
  ASSERT_EQ(LoadBoardTable(paths.Resolve(config.RaSystemPath() + "MESSAGES.RA"), boards).status,
            BoardTableStatus::kOk);
  EXPECT_EQ(BoardCount(boards), 12);

  FileAreaTable areas;
  ASSERT_EQ(LoadFileAreaTable(paths.Resolve(config.RaSystemPath() + "FILES.RA"), areas).status,
            FileAreaLoadStatus::kOk);
  // File areas are indexed from 1, and each of the first four must be in use with a FILES.BBS in
  // its directory.
  for (int a = 1; a <= 4; ++a) {
    ASSERT_TRUE(areas[a].InUse());
    EXPECT_TRUE(FileExists(paths.Resolve(areas[a].directory + "FILES.BBS"))) << a;
  }
}

TEST(DemoBoard, MessageBaseIsConsistentAndVaried) {
  test::TempDir dir;
  DemoBoard board = BuildDemoBoard(dir.Path(), DemoBoardOptions{});
  const std::string base = dir / "RA/MSGBASE";
  // An empty list means the consistency check found no problems.
  EXPECT_EQ(CheckBaseConsistency(base), std::vector<std::string>{});

  ManualClock clock(DateTime{});
  MessageBase mb(base, clock);
  int to_caller = 0, to_all = 0, from_caller = 0, is_private = 0, kludges = 0, long_lines = 0,
      multi_record = 0;
  std::vector<MsgIdxRecord> index = mb.ReadIndex();
  for (std::size_t i = 0; i < index.size(); ++i) {
    // Index entries with a negative number are skipped and not counted.
    if (index[i].MsgNum() < 0) continue;
    // Header records are read by the entry's position in the index.
    MsgHdrRecord h = mb.ReadHeader(static_cast<std::int64_t>(i));
    std::string text = mb.ReadText(h);
    to_caller += h.WhoTo() == "Ann Caller";
    to_all += h.WhoTo() == "All";
    from_caller += h.WhoFrom() == "Ann Caller";
    is_private += (h.MsgAttr() & AttrPrivate) != 0;
    kludges += text.find('\x01') != std::string::npos;
    multi_record += h.NumBlocks() > 1;
    std::size_t start = 0;
    // Lines end with CR; one line over 79 characters counts the message once, because of the
    // break.
    for (std::size_t end; (end = text.find('\r', start)) != std::string::npos; start = end + 1) {
      if (end - start > 79) {
        ++long_lines;
        break;
      }
    }
  }
  EXPECT_GT(to_caller, 0);
  EXPECT_GT(to_all, 0);
  EXPECT_GT(from_caller, 0);
  EXPECT_GT(is_private, 0);
  EXPECT_GT(kludges, 0);
  EXPECT_GT(long_lines, 0);
  EXPECT_GT(multi_record, 0);
  EXPECT_GT(board.deleted, 0);
}

TEST(DemoBoard, FullSizeBaseForBenchmarks) {
  test::TempDir dir;
  DemoBoardOptions options;
  // A full-size base with 32000 records over 200 boards, checked for consistency as well as
  // counts.
  options.messages = 32000;
  options.message_boards = 200;
  DemoBoard board = BuildDemoBoard(dir.Path(), options);
  EXPECT_EQ(board.named_boards.size(), 200u);
  EXPECT_EQ(board.messages + board.deleted, 32000);
  EXPECT_EQ(CheckBaseConsistency(dir / "RA/MSGBASE"), std::vector<std::string>{});
}

TEST(DemoBoard, ProgramPrintsTheDriveMapping) {
  test::TempDir dir;
  // The path is quoted for the shell, and stderr is dropped so only the printed mapping is
  // compared.
  std::string command = std::string(OSTREL_BINARY_DIR) + "/tools/ostrel-demo-board '" +
                        dir.Path() + "/board' --remote 2400 --known-caller 2>/dev/null";
  const test::CommandOutput run = test::RunCommand(command);
  ASSERT_EQ(run.exit_code, 0);
  // The output must be exactly two shell export lines: drive C mapped to the board and RA pointing
  // at C:\RA.
  EXPECT_EQ(run.text, "export OSTREL_DRIVE_C='" + dir.Path() + "/board'\nexport RA='C:\\RA'\n");
  // Built with --known-caller, the user file holds 1245 bytes, whereas the default build in the
  // first test leaves it empty.
  EXPECT_EQ(FileSize(dir / "board/OSTREL/OSUSER.DAT"), 1245);
}

}  // namespace
}  // namespace ostrel

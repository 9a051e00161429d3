// The reply walk over damaged and sound replies files, and the unpacking of
// hostile reply packets with the real archivers: nothing lands outside the
// work directory, and only plain files directly in it remain.
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "door/reply/reply_walk.hpp"
#include "door/session/program_search.hpp"
#include "door/transfer/windowed_runner.hpp"
#include "tests/door/reply_packets.hpp"
#include "tests/door/transfer_test_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::ReplySpec;

struct WalkCase {
  const char* name;
  std::vector<ReplySpec> replies;
  std::string tail;                   // bytes appended after the replies
  std::vector<std::string> subjects;  // replies taken, in order
  std::int64_t damaged_block;
  QwkReplyStatus end;
};

TEST(ReplyWalk, TakesEachReplyAndStopsAtDamage) {
  const ReplySpec one{.subject = "One", .conference = 3, .lines = {"Hi"}};
  const ReplySpec two{.subject = "Two", .conference = 4,
                      .lines = {std::string(200, 'x'), "bye"}};
  const ReplySpec empty{.subject = "Empty"};
  ReplySpec zero{.subject = "Zero", .lines = {"a"}, .block_count_text = "0"};
  ReplySpec word{.subject = "Word", .lines = {"a"}, .block_count_text = "abc"};
  ReplySpec past{.subject = "Past", .lines = {"a"}, .block_count_text = "9"};
  const std::vector<WalkCase> cases = {
      {"one block only: no replies", {}, "", {}, 0, QwkReplyStatus::kEnd},
      {"sound replies, one without text", {one, two, empty}, "", {"One", "Two", "Empty"}, 0,
       QwkReplyStatus::kEnd},
      {"a partial block at the end is ignored", {one}, "xyz", {"One"}, 0, QwkReplyStatus::kEnd},
      // One: blocks 2-3; the damaged header is block 4.
      {"BlockCount 0", {one, zero, two}, "", {"One"}, 4, QwkReplyStatus::kBadBlockCount},
      {"BlockCount not a number", {one, word, two}, "", {"One"}, 4,
       QwkReplyStatus::kBadBlockCount},
      {"text past the end of the file", {one, past}, "", {"One"}, 4,
       QwkReplyStatus::kTextPastEnd},
      {"damage in the first reply", {zero, one}, "", {}, 2, QwkReplyStatus::kBadBlockCount},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::MakeFile(dir / "R.MSG", test::ReplyFile(c.replies, "OSTDEMO") + c.tail);
    std::vector<std::string> subjects;
    std::vector<std::uint8_t> two_text;
    const ReplyWalkResult result =
        WalkReplies(dir / "R.MSG", [&](const QwkReply& reply, ReplyCounts& counts) {
          subjects.push_back(reply.header.Subject());
          if (reply.header.Subject() == "Two") two_text = reply.text;
          ++counts.normal;
        });
    EXPECT_EQ(subjects, c.subjects);
    EXPECT_EQ(result.taken, static_cast<std::int64_t>(c.subjects.size()));
    EXPECT_EQ(result.counts.normal, c.subjects.size());
    EXPECT_EQ(result.damaged_block, c.damaged_block);
    EXPECT_EQ(result.end, c.end);
    if (!two_text.empty()) {
      const std::string expected = test::ReplyTextBlocks(two.lines);
      EXPECT_EQ(std::string(two_text.begin(), two_text.end()), expected);
    }
  }
}

// ---- Hostile packets ------------------------------------------------------

// Every entry below `dir`, as paths relative to it ("SUB/X").
std::set<std::string> Tree(const std::string& dir) {
  std::set<std::string> names;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    names.insert(fs::relative(it->path(), dir).string());
  }
  return names;
}

PackerDef Unpacker(const char* program, const char* options) {
  PackerDef p;
  p.SetUnpackProgram(program);
  p.SetUnpackOptions(options);
  return p;
}

// A reply packet whose entries try to get out of the work directory: by
// "..", by an absolute name, through a symbolic link to a file or to a
// directory outside, and from a directory inside the archive. Unpacked with
// each archiver as the door does it, only plain files directly in the work
// directory remain, nothing appears outside it, and with options that keep
// paths the nested replies file is not among them.
TEST(ReplyUnpack, HostilePacketsStayInsideTheWorkDirectory) {
  testing::ScratchDrive drive;
  const std::string outside = drive.Host("OUTSIDE");
  struct Case {
    const char* name;
    const char* program;
    const char* options;
    bool zip;           // else lzh (no links in a level-0 header)
    bool keeps_paths;   // nested entries come out in directories
  };
  const Case cases[] = {
      {"unzip, paths junked", "UNZIP.EXE", "-o -j -qq", true, false},
      {"unzip, paths kept", "UNZIP.EXE", "-o -qq", true, true},
      {"lha e", "LHA.EXE", "ef", false, true},
      {"lha e, paths ignored", "LHA.EXE", "efi", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(drive.Root());
    fs::create_directories(drive.Root());
    drive.MakeDir("00012345.678");
    drive.MakeDir("OUTSIDE");
    drive.MakeDir("QWK");
    const std::string msg = test::ReplyFile({}, "OSTDEMO");
    std::vector<test::RawEntry> entries = {
        {"../ESCAPED.TXT", "up"},
        {"../../ESCAPED2.TXT", "up2"},
        {outside + "/ABSOLUTE.TXT", "abs"},
        {"NESTED/OSTDEMO.MSG", msg},
        {"OTHER.TXT", "plain"},
    };
    if (c.zip) {
      entries.push_back({"LINK.TXT", outside + "/VICTIM.TXT", true});
      entries.push_back({"LINK.TXT", "written through the link?"});
      entries.push_back({"DLINK", outside, true});
      entries.push_back({"DLINK/VIA.TXT", "written through the directory link?"});
      entries.push_back({"MSGLINK.MSG", "/etc/passwd", true});
    }
    drive.WriteFile("QWK/OSTDEMO.REP", c.zip ? test::RawZip(entries) : test::RawLzh(entries));

    const DosPaths paths = drive.Paths();
    const PackerDef packer = Unpacker(c.program, c.options);
    ArchiverRun run;
    run.use = ArchiverUse::kDecompress;
    run.program = FindExternalProgram(paths, c.program, "");
    ASSERT_FALSE(run.program.empty());
    run.command_line = DecompressCommandLine(packer, "C:\\QWK\\", "OSTDEMO", "C:\\00012345.678");
    run.work_dir = drive.Host("00012345.678");
    TextScreen screen;
    (void)RunArchiver(screen, paths, run);

    EXPECT_TRUE(fs::is_empty(outside)) << c.name;
    EXPECT_EQ(Tree(drive.Root()).count("ESCAPED.TXT"), 0u);
    EXPECT_FALSE(fs::exists(fs::path(drive.Root()).parent_path() / "ESCAPED2.TXT"));
    for (const auto& entry : fs::directory_iterator(run.work_dir)) {
      struct stat st {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << entry.path();
    }
    const std::set<std::string> work = Tree(run.work_dir);
    EXPECT_TRUE(work.contains("OTHER.TXT"));
    if (c.keeps_paths) {
      EXPECT_FALSE(work.contains("OSTDEMO.MSG"));
    }
    EXPECT_FALSE(work.contains("MSGLINK.MSG"));
  }
}

}  // namespace
}  // namespace ostrel

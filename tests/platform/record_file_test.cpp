// Record files: DOS failure numbers, positions, appends (also from two
// processes at once) and truncation.
#include "platform/record_file.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <set>

#include "platform/dos_error.hpp"
#include "platform/dos_path.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

using test::MakeDir;
using test::MakeFile;
using test::TempDir;

// Every RecordFile in these tests opens with this 8-byte record size, so record n starts at byte n
// * 8.
constexpr std::size_t kSize = 8;
using Record = std::array<std::uint8_t, kSize>;

// Filling every byte with one value lets a whole-record comparison show which write landed where.
Record Filled(std::uint8_t value) {
  Record r;
  r.fill(value);
  return r;
}

// Fails the test if the read's DOS number is not 0, but still hands back whatever data was read.
std::string FileText(const std::string& path) {
  std::string data;
  EXPECT_EQ(ReadWholeFile(path, data), 0);
  return data;
}

TEST(RecordFileTest, OpenFailuresGiveDosNumbers) {
  TempDir tmp;
  MakeDir(tmp / "dir");
  MakeFile(tmp / "file", "x");
  RecordFile f;
  EXPECT_EQ(f.TryOpen(tmp / "missing", kSize, OpenMode::kRead), kDosFileNotFound);
  EXPECT_EQ(f.TryOpen(tmp / "missing", kSize, OpenMode::kReadWrite), kDosFileNotFound);
  // A name below a plain file gives path-not-found, not file-not-found.
  EXPECT_EQ(f.TryOpen(tmp / "file/below", kSize, OpenMode::kRead), kDosPathNotFound);
  // A directory is refused with access-denied in each of the three modes.
  EXPECT_EQ(f.TryOpen(tmp / "dir", kSize, OpenMode::kRead), kDosAccessDenied);
  EXPECT_EQ(f.TryOpen(tmp / "dir", kSize, OpenMode::kReadWrite), kDosAccessDenied);
  EXPECT_EQ(f.TryOpen(tmp / "dir", kSize, OpenMode::kCreate), kDosAccessDenied);
  EXPECT_FALSE(f.IsOpen());
  try {
    // Open throws a RunTimeError carrying the same DOS number that TryOpen returns.
    f.Open(tmp / "missing", kSize, OpenMode::kRead);
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), kDosFileNotFound);
  }
}

TEST(RecordFileTest, ReadsAndWritesRecordsByNumber) {
  TempDir tmp;
  RecordFile f;
  ASSERT_EQ(f.TryOpen(tmp / "data", kSize, OpenMode::kCreate), 0);
  // Positioning past the end is allowed for writing; the gap reads as zeros.
  f.Seek(2);
  f.Write(Filled(3));
  f.Seek(0);
  f.Write(Filled(1));
  EXPECT_EQ(f.RecordCount(), 3);
  // Writing record 0 leaves the position at 1, so the next two reads give the zero-filled gap and
  // then record 2.
  EXPECT_EQ(f.Position(), 1);
  Record r{};
  f.Read(r);
  EXPECT_EQ(r, Filled(0));
  f.Read(r);
  EXPECT_EQ(r, Filled(3));
  // Reading at the end, before the start, or a partial record: failure 100.
  EXPECT_EQ(f.TryRead(r), kIoReadPastEof);
  EXPECT_EQ(f.TrySeek(-1), kIoReadPastEof);
  f.Close();
  EXPECT_EQ(f.TryRead(r), kIoFileNotOpen);
  EXPECT_EQ(f.TryWrite(r), kIoFileNotOpen);

  MakeFile(tmp / "short", "12345");
  ASSERT_EQ(f.TryOpen(tmp / "short", kSize, OpenMode::kRead), 0);
  // "12345" is 5 bytes, less than one 8-byte record, so the partial record is not counted and
  // reading it fails.
  EXPECT_EQ(f.RecordCount(), 0);
  EXPECT_EQ(f.TryRead(r), kIoReadPastEof);
  // A file opened for reading refuses writes.
  ASSERT_EQ(f.TrySeek(0), 0);
  EXPECT_EQ(f.TryWrite(r), kIoNotOpenForOutput);
  std::int64_t at = 0;
  EXPECT_EQ(f.TryAppend(r, at), kIoNotOpenForOutput);
  // The refused write and append left the file's bytes unchanged.
  EXPECT_EQ(FileText(tmp / "short"), "12345");
}

TEST(RecordFileTest, AppendReturnsWhereTheRecordLanded) {
  TempDir tmp;
  RecordFile f;
  ASSERT_EQ(f.TryOpen(tmp / "data", kSize, OpenMode::kCreate), 0);
  // Append returns the number of the record it wrote: 0 for the first and 1 for the second.
  EXPECT_EQ(f.Append(Filled(1)), 0);
  EXPECT_EQ(f.Append(Filled(2)), 1);
  f.Seek(0);  // the position of the descriptor does not matter
  EXPECT_EQ(f.Append(Filled(3)), 2);
  // After an append, the position is just past the appended record.
  EXPECT_EQ(f.Position(), 3);
  EXPECT_EQ(f.RecordCount(), 3);
  Record r{};
  f.Seek(1);
  f.Read(r);
  EXPECT_EQ(r, Filled(2));
}

TEST(RecordFileTest, AppendOverwritesAPartialLastRecord) {
  TempDir tmp;
  // Two full records plus the 3 stray bytes "bbb" make 19 bytes; the first append lands at record
  // 2 (byte 16) over "bbb", leaving 32 bytes.
  MakeFile(tmp / "damaged", std::string(kSize * 2, 'a') + "bbb");
  RecordFile f;
  ASSERT_EQ(f.TryOpen(tmp / "damaged", kSize, OpenMode::kReadWrite), 0);
  EXPECT_EQ(f.RecordCount(), 2);
  EXPECT_EQ(f.Append(Filled('c')), 2);
  EXPECT_EQ(f.Append(Filled('d')), 3);
  EXPECT_EQ(FileText(tmp / "damaged"),
            std::string(kSize * 2, 'a') + std::string(kSize, 'c') + std::string(kSize, 'd'));
}

TEST(RecordFileTest, AppendGoesToTheOpenFileEvenWhenItsNameMoves) {
  TempDir tmp;
  MakeFile(tmp / "data", std::string(kSize, 'a'));
  RecordFile f;
  ASSERT_EQ(f.TryOpen(tmp / "data", kSize, OpenMode::kReadWrite), 0);
  // The renamed file stays open, so the append goes to "moved" at record 1, and the new "data" is
  // untouched.
  ASSERT_EQ(std::rename((tmp / "data").c_str(), (tmp / "moved").c_str()), 0);
  MakeFile(tmp / "data", "other");
  EXPECT_EQ(f.Append(Filled('b')), 1);
  EXPECT_EQ(FileText(tmp / "moved"), std::string(kSize, 'a') + std::string(kSize, 'b'));
  EXPECT_EQ(FileText(tmp / "data"), "other");
}

// Two processes append 300 records each at once: every record lands whole
// and at its own number, and each writer's records keep their order.
TEST(RecordFileTest, TwoProcessesAppendingNeverShareARecord) {
  TempDir tmp;
  MakeFile(tmp / "shared");
  constexpr int kEach = 300;
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    children[w] = ::fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      RecordFile f;
      // Exit code 1 means the open failed and 2 means an append failed; the parent requires 0 from
      // each child.
      if (f.TryOpen(tmp / "shared", kSize, OpenMode::kReadWrite) != 0) ::_exit(1);
      for (int i = 0; i < kEach; ++i) {
        Record r;
        r.fill(static_cast<std::uint8_t>('A' + w));
        // Bytes 0 and 1 hold the counter, low byte first; for example 299 = 0x012B gives 0x2B and
        // 0x01. Bytes 2 to 7 keep the writer's letter.
        r[0] = static_cast<std::uint8_t>(i & 0xFF);
        r[1] = static_cast<std::uint8_t>(i >> 8);
        std::int64_t at = 0;
        if (f.TryAppend(r, at) != 0) ::_exit(2);
      }
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RecordFile f;
  ASSERT_EQ(f.TryOpen(tmp / "shared", kSize, OpenMode::kRead), 0);
  // 600 records means none was lost or merged, and no partial record was left.
  ASSERT_EQ(f.RecordCount(), 2 * kEach);
  int next[2] = {0, 0};
  for (int n = 0; n < 2 * kEach; ++n) {
    Record r{};
    f.Read(r);
    // Byte 2 still holds the fill letter, so it tells which writer made the record.
    const int w = r[2] - 'A';
    ASSERT_TRUE(w == 0 || w == 1) << "record " << n;
    for (std::size_t b = 2; b < kSize; ++b) ASSERT_EQ(r[b], r[2]) << "record " << n;
    // Each writer's counter must go up by exactly one, which shows its records kept their order.
    EXPECT_EQ(r[0] | (r[1] << 8), next[w]) << "record " << n;
    ++next[w];
  }
}

TEST(RecordFileTest, TruncateCutsAtThePosition) {
  TempDir tmp;
  RecordFile f;
  ASSERT_EQ(f.TryOpen(tmp / "data", kSize, OpenMode::kCreate), 0);
  // Write moves the position forward, so this loop fills records 0 to 4 in order.
  for (std::uint8_t i = 0; i < 5; ++i) f.Write(Filled(i));
  f.Seek(2);
  // Truncating at position 2 keeps records 0 and 1, and the next append lands at record 2.
  f.Truncate();
  EXPECT_EQ(f.RecordCount(), 2);
  EXPECT_EQ(f.Append(Filled(9)), 2);
  f.Seek(0);
  f.Truncate();
  EXPECT_EQ(f.RecordCount(), 0);
}

TEST(RecordFileTest, WholeFileHelpers) {
  TempDir tmp;
  std::string data;
  EXPECT_EQ(ReadWholeFile(tmp / "missing", data), kDosFileNotFound);
  // A missing parent directory gives file-not-found here, unlike the path-not-found from TryOpen.
  EXPECT_EQ(WriteWholeFile(tmp / "nodir/x", "x"), kDosFileNotFound);
  // The explicit length keeps the NUL byte, so the round trip checks that binary data comes back
  // whole.
  ASSERT_EQ(WriteWholeFile(tmp / "text", std::string("a\0b", 3)), 0);
  EXPECT_EQ(FileText(tmp / "text"), std::string("a\0b", 3));
  ASSERT_EQ(ReplaceFileAtomically(tmp / "text", "new"), 0);
  EXPECT_EQ(FileText(tmp / "text"), "new");
  // No temporary file is left beside the replaced file.
  EXPECT_FALSE(FileExists(tmp / "text.tmp~"));
  MakeDir(tmp / "dir");
  EXPECT_EQ(ReadWholeFile(tmp / "dir", data), kDosAccessDenied);
}

}  // namespace
}  // namespace ostrel

// The drop-file record: field offsets, flag texts and the whole-record write
// back that keeps every byte the door does not interpret.
#include "formats/exit_info.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_error.hpp"
#include "tests/formats/field_tables.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using test::ByteVec;
using test::CheckTextFields;
using test::CheckWordFields;
using test::ReadBytes;
using test::TempDir;
using test::TextField;
using test::WordField;
using test::WriteBytes;

// A record image in which every byte differs from its neighbours.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  // With a step of 7, every byte differs from its neighbours by 7 modulo 256, so a shifted or
  // swapped write shows up.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return data;
}

TEST(ExitInfoTest, WordsLieAtTheirOffsets) {
  // Each word is stored low byte first at its offset. No field may change any byte outside its own
  // two.
  const WordField<ExitInfo, std::uint16_t> fields[] = {
      {"BaudRate", 0, &ExitInfo::SetBaudRate, &ExitInfo::BaudRate},
      {"MsgsPosted", 369, &ExitInfo::SetMsgsPosted, &ExitInfo::MsgsPosted},
      {"HighMsgRead", 371, &ExitInfo::SetHighMsgRead, &ExitInfo::HighMsgRead},
      {"Calls", 375, &ExitInfo::SetCalls, &ExitInfo::Calls},
      {"Uploads", 377, &ExitInfo::SetUploads, &ExitInfo::Uploads},
      {"Downloads", 379, &ExitInfo::SetDownloads, &ExitInfo::Downloads},
      {"UploadKb", 381, &ExitInfo::SetUploadKb, &ExitInfo::UploadKb},
      {"DownloadKb", 383, &ExitInfo::SetDownloadKb, &ExitInfo::DownloadKb},
      {"TodayDownloadKb", 385, &ExitInfo::SetTodayDownloadKb, &ExitInfo::TodayDownloadKb},
      {"ScreenLength", 389, &ExitInfo::SetScreenLength, &ExitInfo::ScreenLength},
      {"TimeLimit", 435, &ExitInfo::SetTimeLimit, &ExitInfo::TimeLimit},
      {"ReadThroughMsg", 447, &ExitInfo::SetReadThroughMsg, &ExitInfo::ReadThroughMsg},
  };
  // 46176: above 32767, so the word must stay unsigned.
  CheckWordFields<ExitInfo, std::uint16_t>(fields, 0xB460);

  ExitInfo e;
  // SystemCalls is a 32-bit value in bytes 2..5, low byte first, right after BaudRate.
  e.SetSystemCalls(0x01020304);
  EXPECT_EQ(e.bytes[2], 0x04);
  EXPECT_EQ(e.bytes[5], 0x01);
  EXPECT_EQ(e.SystemCalls(), 0x01020304);

  // UserRecord is a signed 16-bit word at 445..446, so -2 is stored as 0xFE 0xFF.
  e.SetUserRecord(-2);
  EXPECT_EQ(e.bytes[445], 0xFE);
  EXPECT_EQ(e.bytes[446], 0xFF);
  EXPECT_EQ(e.UserRecord(), -2);
  EXPECT_EQ(static_cast<std::int64_t>(e.UserRecord()), -2);  // widened with its sign

  // The two entered flags are single bytes at 418 and 419.
  e.SetNetmailEntered(true);
  e.SetEchomailEntered(true);
  EXPECT_EQ(e.bytes[418], 1);
  EXPECT_EQ(e.bytes[419], 1);
}

TEST(ExitInfoTest, TextsLieAtTheirOffsets) {
  // Each text is a length byte at the offset followed by `capacity` characters. For example,
  // CallerName fills 241 through 276.
  const TextField<ExitInfo> fields[] = {
      {"CallerName", 241, 35, &ExitInfo::SetCallerName, &ExitInfo::CallerName},
      {"DataPhone", 319, 12, &ExitInfo::SetDataPhone, &ExitInfo::DataPhone},
      {"HomePhone", 332, 12, &ExitInfo::SetHomePhone, &ExitInfo::HomePhone},
      {"LastCallTime", 345, 5, &ExitInfo::SetLastCallTime, &ExitInfo::LastCallTime},
      {"LastCallDate", 351, 8, &ExitInfo::SetLastCallDate, &ExitInfo::LastCallDate},
      {"LogonTime", 420, 5, &ExitInfo::SetLogonTime, &ExitInfo::LogonTime},
      {"LogonDate", 426, 8, &ExitInfo::SetLogonDate, &ExitInfo::LogonDate},
      {"CallerAlias", 929, 35, &ExitInfo::SetCallerAlias, &ExitInfo::CallerAlias},
  };
  CheckTextFields<ExitInfo>(fields);
}

TEST(ExitInfoTest, FlagSetsAsText) {
  ExitInfo e;
  // The four flag bytes lie at 361..364. In the text, bit 0 is the first character. 0xA5 has bits
  // 0, 2, 5 and 7 set, which gives "X-X--X-X".
  e.SetFlags(0, 0x01);
  e.SetFlags(1, 0x80);
  e.SetFlags(2, 0xA5);
  e.SetFlags(3, 0xFF);
  EXPECT_EQ(e.bytes[361], 0x01);
  EXPECT_EQ(e.bytes[364], 0xFF);
  EXPECT_EQ(e.FlagSetText(0), "X-------");
  EXPECT_EQ(e.FlagSetText(1), "-------X");
  EXPECT_EQ(e.FlagSetText(2), "X-X--X-X");
  EXPECT_EQ(e.FlagSetText(3), "XXXXXXXX");
  // Set 4 is out of range and reads as all dashes. Setting -1 or 4 changes nothing.
  EXPECT_EQ(e.FlagSetText(4), "--------");
  ExitInfo before = e;
  e.SetFlags(-1, 0xFF);
  e.SetFlags(4, 0xFF);
  EXPECT_EQ(e, before);
}

TEST(ExitInfoTest, WriteBackKeepsEveryUninterpretedByte) {
  TempDir dir;
  const std::string path = dir / "EXITINFO.BBS";
  std::vector<std::uint8_t> original = Pattern(ExitInfo::kSize);
  WriteBytes(path, original);

  ExitInfo e;
  ASSERT_EQ(ReadExitInfo(path, e), 0);
  // A file of exactly kSize bytes is taken into the image byte for byte.
  EXPECT_TRUE(std::equal(original.begin(), original.end(), e.bytes.begin()));
  e.SetMsgsPosted(e.MsgsPosted() + 3);
  e.SetDownloads(7);
  e.SetEchomailEntered(true);
  WriteExitInfo(path, e);

  std::vector<std::uint8_t> after = ReadBytes(path).value_or(ByteVec{});
  ASSERT_EQ(after.size(), ExitInfo::kSize);
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Only MsgsPosted (369..370), Downloads (379..380) and the echomail byte (419) may change.
    // Writing 7 to Downloads also sets its high byte 380 to 0.
    bool changed = i == 369 || i == 370 || i == 379 || i == 380 || i == 419;
    if (!changed) {
      ASSERT_EQ(after[i], original[i]) << "offset " << i;
    }
  }
  EXPECT_EQ(after[379], 7);
  EXPECT_EQ(after[419], 1);
}

TEST(ExitInfoTest, ShortOrMissingFilesFailClearly) {
  TempDir dir;
  const std::string path = dir / "EXITINFO.BBS";
  WriteBytes(path, Pattern(ExitInfo::kSize - 1));
  ExitInfo e;
  e.bytes.fill(0x11);
  ExitInfo before = e;
  // A file one byte short returns 100 and leaves the image untouched.
  EXPECT_EQ(ReadExitInfo(path, e), 100);
  EXPECT_EQ(e, before);

  const std::string missing = dir / "NONE.BBS";
  // A missing file returns 2 for both read and try-write, and the write must not create the file.
  // WriteExitInfo throws instead.
  EXPECT_EQ(ReadExitInfo(missing, e), 2);
  EXPECT_EQ(TryWriteExitInfo(missing, e), 2);
  EXPECT_FALSE(fs::exists(missing));  // never created
  EXPECT_THROW(WriteExitInfo(missing, e), RunTimeError);
}

}  // namespace
}  // namespace ostrel

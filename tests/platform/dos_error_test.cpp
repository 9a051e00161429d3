// Failure texts of the run-time error report and the location a run-time
// error carries.
#include "platform/dos_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace ostrel {
namespace {

// The cases sit at the edges of each band, which pins down the ranges. 2 and 99 are DOS errors,
// 100 and 149 are I/O, 150 and 162 are critical, and 200 and 249 are fatal. 0, 255 and 65535 fall
// to UNKNOWN. A number with no message of its own is printed in decimal, e.g. 8 gives "DOS ERROR
// :8".
TEST(DosErrorTest, TextIsCategoryThenMessageOrNumber) {
  struct Case {
    std::uint16_t number;
    const char* text;
  };
  const Case cases[] = {
      {2, "DOS ERROR      :File not found"},
      {8, "DOS ERROR      :8"},
      {17, "DOS ERROR      :Can't rename across drives"},
      {99, "DOS ERROR      :99"},
      {100, "I/O ERROR      :Disk read error, read past eof on Typed File"},
      {106, "I/O ERROR      :Bad numeric format"},
      {149, "I/O ERROR      :149"},
      {150, "CRITICAL ERROR :Disk is write-protected"},
      {162, "CRITICAL ERROR :Hardware failure"},
      {200, "FATAL ERROR    :Division by zero"},
      {203, "FATAL ERROR    :Heap overflow (Not enough memory to run)"},
      {207, "FATAL ERROR    :Bad floating point operation"},
      {249, "FATAL ERROR    :249"},
      {0, "UNKNOWN ERROR  :0"},
      {255, "UNKNOWN ERROR  :255"},
      {65535, "UNKNOWN ERROR  :65535"},
  };
  // Streaming the number names the failing case, since the texts alone look much alike.
  for (const Case& c : cases) EXPECT_EQ(DosErrorText(c.number), c.text) << c.number;
}

// 0 stays 0, meaning no error. Several errno values can share one number: EACCES and EISDIR both
// become access denied. A full disk becomes an I/O write error, not a DOS error.
TEST(DosErrorTest, ErrnoMapsToTheNumbersADosProgramSaw) {
  EXPECT_EQ(ErrnoToDos(0), 0);
  EXPECT_EQ(ErrnoToDos(ENOENT), kDosFileNotFound);
  EXPECT_EQ(ErrnoToDos(ENOTDIR), kDosPathNotFound);
  EXPECT_EQ(ErrnoToDos(EMFILE), kDosTooManyOpenFiles);
  EXPECT_EQ(ErrnoToDos(EACCES), kDosAccessDenied);
  EXPECT_EQ(ErrnoToDos(EISDIR), kDosAccessDenied);
  EXPECT_EQ(ErrnoToDos(EBADF), kDosBadHandle);
  EXPECT_EQ(ErrnoToDos(ENOSPC), kIoDiskWrite);
  EXPECT_EQ(ErrnoToDos(EROFS), kCritWriteProtected);
  EXPECT_EQ(ErrnoToDos(EIO), kCritHardwareFailure);
}

// Offset must equal the line of the throw, so the throw has to sit on the line right after this
// assignment. Putting any line between them makes the Offset check fail.
[[noreturn]] void FailHere(int& line) {
  line = __LINE__ + 1;
  throw RunTimeError(kDosAccessDenied);
}

// Offset carries the source line of the throw, and Segment an id computed from the source file's
// name. The loop throws twice so that round 1 can compare its Segment with round 0's.
TEST(DosErrorTest, RunTimeErrorLocatesTheThrowingLine) {
  int line = 0;
  std::uint16_t segment = 0;
  for (int round = 0; round < 2; ++round) {
    try {
      FailHere(line);
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Number(), kDosAccessDenied);
      EXPECT_EQ(e.Offset(), line);
      EXPECT_EQ(e.Segment(), SourceFileId("dos_error_test.cpp"));
      if (round == 1) {
        EXPECT_EQ(e.Segment(), segment);  // stable between throws
      }
      segment = e.Segment();
      // what() contains the message text for the number, not only the number.
      EXPECT_NE(std::string(e.what()).find("File access denied"), std::string::npos);
    }
  }
  // The id depends on the file's name only, not on where the tree lies.
  EXPECT_EQ(SourceFileId("/a/b/record_file.cpp"), SourceFileId("C:\\x\\record_file.cpp"));
  // A name with no directory gives the same id as the same name under a host directory.
  EXPECT_EQ(SourceFileId("record_file.cpp"), SourceFileId("/home/x/record_file.cpp"));
  // The ids differ here because the base names differ.
  EXPECT_NE(SourceFileId("record_file.cpp"), SourceFileId("dos_path.cpp"));
}

}  // namespace
}  // namespace ostrel

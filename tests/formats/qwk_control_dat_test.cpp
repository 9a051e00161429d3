// CONTROL.DAT: the whole text for a small packet, and writing it to a file.
#include "formats/control_dat.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

// The input uses badly cased names, a caller name with trailing blanks and a negative
// minutes_left, so the golden text shows the casing, trimming and signed output.
ControlDatInput SmallPacket() {
  ControlDatInput in;
  in.board_name = "The Ostrel Test Board";
  in.board_location = "Springfield, USA";
  in.sysop_name = "john SYSOP";
  // The id is written upper-cased after "00000,".
  in.qwk_bbs_id = "ostrel";
  in.logon_date = "03-14-93";
  in.logon_time = "21:07";
  // This comes out as "Jane Q. Caller": the trailing blanks are dropped and each word is
  // proper-cased.
  in.caller_name = "jane q. CALLER   ";
  in.caller_first_name = "JANE";
  in.caller_location = "shelbyville";
  in.conferences = {
      {1, "General"},
      {2, "*-Empty-*"},   // a board the caller may not read
      {5, "Net Mail  "},  // no reader name: first 10 characters of "Net Mail  Area"
      {200, "Last"},
  };
  in.ansi = true;
  in.data_phone = "555-0100";
  in.home_phone = "555-0199";
  in.security_level = 100;
  in.last_call_date = "03-10-93";
  in.last_call_time = "18:30";
  in.times_called = 42;
  in.downloads = 7;
  in.uploads = 3;
  in.time_limit = 60;
  in.minutes_left = -2;
  in.system_name = "Ostrel Test System";
  in.total_calls = 123456;
  return in;
}

// After QMENU, the third number is the conference count, 4, which matches the list length and
// leaves out conference 0. Conference 0 then appears as "*-Empty-*" ahead of the listed
// conferences. The logon date gains a four-digit year and the time gains ":00".
TEST(ControlDatTest, SmallPacketGolden) {
  const std::string expected =
      "The Ostrel Test Board\r\n"
      "Springfield, USA\r\n"
      "000-000-0000\r\n"
      "John Sysop, Sysop\r\n"
      "00000,OSTREL\r\n"
      "03-14-1993,21:07:00\r\n"
      "Jane Q. Caller\r\n"
      "QMENU\r\n"
      "0\r\n"
      "0\r\n"
      "4\r\n"
      "0\r\n"
      "*-Empty-*\r\n"
      "1\r\nGeneral\r\n"
      "2\r\n*-Empty-*\r\n"
      "5\r\nNet Mail  \r\n"
      "200\r\nLast\r\n"
      "WELCOMEG\r\nNEWSG\r\nSCRIPT0G\r\n"
      "0\r\n"
      "0\r\n"
      "Jane Q. Caller\r\n"
      "Jane\r\n"
      "Shelbyville\r\n"
      "555-0100\r\n"
      "555-0199\r\n"
      "100\r\n"
      "00-00-00\r\n"
      "03-10-93\r\n"
      "18:30\r\n"
      "42\r\n"
      "0\r\n"
      "0\r\n"
      "7\r\n"
      "0\r\n"
      "3\r\n"
      "60\r\n"
      "-2\r\n"
      "0\r\n0\r\n0\r\n0\r\n"
      "21:07\r\n"
      "03-14-93\r\n"
      "Ostrel Test System\r\n"
      "123456\r\n";
  // An exact match checks every CRLF line ending and the line order.
  EXPECT_EQ(BuildControlDat(SmallPacket()), expected);
}

TEST(ControlDatTest, PlainScreensAndNoConferences) {
  ControlDatInput in = SmallPacket();
  // Without ANSI the screen names lose their trailing G.
  in.ansi = false;
  in.conferences.clear();
  std::string text = BuildControlDat(in);
  // BoardCount 0, then conference 0 alone and the plain screen names.
  EXPECT_NE(text.find("QMENU\r\n0\r\n0\r\n0\r\n0\r\n*-Empty-*\r\n"
                      "WELCOME\r\nNEWS\r\nSCRIPT0\r\n0\r\n"),
            std::string::npos);
}

TEST(ControlDatTest, PacketDateFromLogonDates) {
  struct Case {
    std::string logon_date;
    std::string line;
  };
  const Case cases[] = {
      {"12-31-99", "12-31-1999,21:07:00"},
      {"12-13-26", "12-13-2026,21:07:00"},  // 00..79 are 20xx
      {"01-01-80", "01-01-1980,21:07:00"},
      {"1-2-93", "1-2-931993,21:07:00"},  // six characters, "19", the last two
      {"", "19,21:07:00"},
      {"7", "7197,21:07:00"},
  };
  // The search includes the surrounding CRLFs, so only a whole line can match.
  for (const Case& c : cases) {
    ControlDatInput in = SmallPacket();
    in.logon_date = c.logon_date;
    EXPECT_NE(BuildControlDat(in).find("\r\n" + c.line + "\r\n"), std::string::npos)
        << c.logon_date;
  }
}

// The file must hold exactly the built text. A path inside a missing directory must throw a
// RunTimeError with a non-zero number.
TEST(ControlDatTest, WritesTheFileOrFailsAsRunTimeError) {
  test::TempDir dir;
  const std::string path = dir / "CONTROL.DAT";
  WriteControlDat(path, SmallPacket());
  std::string written;
  ASSERT_EQ(ReadWholeFile(path, written), 0);
  EXPECT_EQ(written, BuildControlDat(SmallPacket()));

  try {
    WriteControlDat(dir / "NO_SUCH_DIR/CONTROL.DAT", SmallPacket());
    // This line is reached only if no exception was thrown.
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_NE(e.Number(), 0);
  }
}

}  // namespace
}  // namespace ostrel

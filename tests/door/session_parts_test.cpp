// The pure parts of the session: token substitution, the program search,
// the work directory, status lines and the end-of-call texts.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "door/session/end_texts.hpp"
#include "door/session/program_search.hpp"
#include "door/session/protocol_commands.hpp"
#include "door/session/startup.hpp"
#include "door/session/status_lines.hpp"
#include "door/session/work_dir.hpp"
#include "platform/day_number.hpp"
#include "platform/dos_error.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

using test::TempDir;

// The lookup answers only from the given map and returns nullopt for any other name. Unmapped
// drives and PATH can then be set per test without touching the process environment. The map is
// captured by value, so the lambda stays valid after the argument is gone.
DosPaths PathsWith(std::map<std::string, std::string> env) {
  return DosPaths([env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

// Writes a small shell script and sets mode 0755 or 0644, so a test can place both runnable and
// non-runnable files under the same name.
void Touch(const std::string& path, bool executable) {
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), executable ? 0755 : 0644);
}

// ---- #P / #B / #F ---------------------------------------------------------

TEST(CommandTokens, FirstOccurrenceOnlyAnyCaseCutTo70) {
  struct Case {
    const char* text;
    const char* token;
    std::string value;
    std::string expected;
  };
  // The token matches in any case, so "#p" replaces "#P". Only the first match is replaced: "#P#P"
  // with 3 gives "3#P". The result is cut to 70 characters: "x " plus 80 A's keeps 68 A's. A text
  // shorter than the token is returned unchanged.
  const Case cases[] = {
      {"dsz port #p speed #b", "#P", "2", "dsz port 2 speed #b"},
      {"#P#P", "#p", "3", "3#P"},
      {"no token here", "#F", "X", "no token here"},
      {"x #F", "#F", std::string(80, 'A'), "x " + std::string(68, 'A')},
      {"#", "#F", "X", "#"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceFirstToken(c.text, c.token, c.value), c.expected) << c.text;
  }
}

// Protocol slot 2 lands at table index 1. Send commands take the packet path and receive commands
// the reply path, with #p and #b set to port 2 and 2400. The send command's second #f stays, since
// only the first match is replaced.
TEST(CommandTokens, DszCommandOnCom2At2400) {
  DoorConfig config;
  ProtocolDef dsz;
  dsz.SetName("DSZ Zmodem");
  dsz.SetProgram("DSZ.COM");
  dsz.SetSendCmd("dsz port #p speed #b sz #f #f");
  dsz.SetReceiveCmd("dsz port #P speed #B rz #F");
  config.SetExtProtocol(2, dsz);
  ExtProtocolTable table = BuildExtProtocolTable(config);
  SubstituteCommandTokens(table, {.port = 2,
                                  .baud = 2400,
                                  .packet_path = "C:\\00012345.678\\DEMO.QWK",
                                  .reply_path = "C:\\00012345.678\\DEMO.REP"});
  EXPECT_EQ(table[1].send_cmd, "dsz port 2 speed 2400 sz C:\\00012345.678\\DEMO.QWK #f");
  EXPECT_EQ(table[1].receive_cmd, "dsz port 2 speed 2400 rz C:\\00012345.678\\DEMO.REP");
  EXPECT_EQ(table[1].name, "DSZ Zmodem");
  EXPECT_EQ(table[1].program, "DSZ.COM");
  // Empty entries stay empty.
  EXPECT_EQ(table[0], ExtProtocolEntry{});
}

// ---- Program search -------------------------------------------------------

TEST(ProgramSearch, AsGivenThenOwnDirectoryThenPath) {
  // Names match case-insensitively with the DOS extension dropped: ZIP.EXE finds "zip" and "arj"
  // finds "Arj". bin1/zip is skipped as not executable, so bin2/zip wins. OWNTOOL is found only
  // when an own directory is given. A file in the current directory counts, and an empty or
  // unknown name gives "".
  TempDir cwd, own, bin1, bin2;
  test::WorkingDirectoryGuard in_cwd(cwd.Path());
  Touch(own / "owntool", true);
  Touch(bin1 / "zip", false);  // not executable: does not count
  Touch(bin2 / "zip", true);
  Touch(bin1 / "Arj", true);
  Touch(cwd / "local.exe", true);
  const DosPaths paths = PathsWith({{"PATH", bin1.Path() + ":" + bin2.Path()}});

  EXPECT_EQ(FindExternalProgram(paths, "ZIP.EXE", own.Path()), bin2 / "zip");
  EXPECT_EQ(FindExternalProgram(paths, "arj", own.Path()), bin1 / "Arj");
  EXPECT_EQ(FindExternalProgram(paths, "OWNTOOL.EXE", own.Path()), own / "owntool");
  EXPECT_EQ(FindExternalProgram(paths, "OWNTOOL.EXE", ""), "");
  EXPECT_FALSE(FindExternalProgram(paths, "LOCAL.EXE", own.Path()).empty());
  EXPECT_EQ(FindExternalProgram(paths, "", own.Path()), "");
  EXPECT_EQ(FindExternalProgram(paths, "DSZ.COM", own.Path()), "");
  // A path is taken as it is and not searched for on PATH.
  EXPECT_EQ(FindExternalProgram(paths, bin2 / "ZIP", own.Path()), bin2 / "zip");
  EXPECT_EQ(FindExternalProgram(paths, bin1 / "zip", own.Path()), "");
}

// ---- Work directory -------------------------------------------------------

TEST(WorkDirectory, NameFormat) {
  // The name is the drive, a backslash, the first number zero-padded to 8 digits, a dot and the
  // second padded to 3. For example, 7 and 5 give "C:\00000007.005", whose characters 3 to 5 are
  // "000".
  EXPECT_EQ(WorkDirName("C:", 12345, 678), "C:\\00012345.678");
  EXPECT_EQ(WorkDirName("D:", 0, 0), "D:\\00000000.000");
  EXPECT_EQ(WorkDirName("C:", 31999, 998), "C:\\00031999.998");
  EXPECT_EQ(WorkDirName("C:", 7, 5).substr(3, 3), "000");
}

// Draws are taken in pairs. The pair (1, 2) names the existing directory, so a second pair (3, 4)
// is drawn and that directory is created. next equal to 4 shows that exactly two pairs were used.
TEST(WorkDirectory, DrawsAgainWhenTheDirectoryExists) {
  TempDir drive;
  const DosPaths paths = PathsWith({{"OSTREL_DRIVE_C", drive.Path()}});
  ASSERT_EQ(::mkdir((drive / "00000001.002").c_str(), 0777), 0);
  // The first pair names the existing directory, the second a new one.
  std::vector<int> draws{1, 2, 3, 4};
  std::size_t next = 0;
  const RandomDraw draw = [&](int) { return draws.at(next++); };
  EXPECT_EQ(CreateWorkDir(paths, "C:", draw), "C:\\00000003.004");
  EXPECT_TRUE(DirectoryExists(drive / "00000003.004"));
  EXPECT_EQ(next, 4u);
}

// "Q:" has no entry in the map, so creation fails with kDosBadDrive before any directory is made.
TEST(WorkDirectory, UnmappedDriveIsRunTimeError) {
  const DosPaths paths = PathsWith({});
  ManualClock clock({});
  try {
    (void)CreateWorkDir(paths, "Q:", ClockSeededDraw(clock));
    FAIL() << "created a directory on an unmapped drive";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), kDosBadDrive);
  }
}

// Without the announcement, the files are deleted but the emptied directory stays and nothing is
// printed. With it, the directory itself goes and its name is printed without the drive. A third
// call on the missing directory neither prints nor throws, and no path sleeps.
TEST(WorkDirectory, RemoveWithAndWithoutAnnouncement) {
  TempDir drive;
  const DosPaths paths = PathsWith({{"OSTREL_DRIVE_C", drive.Path()}});
  ManualClock clock({});
  const std::string dir = drive / "00012345.678";
  ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
  Touch(dir + "/MESSAGES.DAT", false);
  Touch(dir + "/DEMO.QWK", false);

  MemoryConsole quiet;
  RemoveWorkDir(paths, "C:\\00012345.678", false, quiet, clock);
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  EXPECT_EQ(quiet.Text(), "");

  Touch(dir + "/CONTROL.DAT", false);
  MemoryConsole loud;
  RemoveWorkDir(paths, "C:\\00012345.678", true, loud, clock);
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_EQ(loud.Text(), "Removing work directory 00012345.678\n");

  // A second removal finds nothing to do and says nothing.
  MemoryConsole again;
  RemoveWorkDir(paths, "C:\\00012345.678", true, again, clock);
  EXPECT_EQ(again.Text(), "");
  EXPECT_EQ(clock.SleptMs(), 0);
}

// A subdirectory inside the work directory is left in place, with its parent, while the loose
// files are still deleted, and no exception reaches the call's end.
TEST(WorkDirectory, LeftoverSubdirectoryKeepsItButTheCallEnds) {
  TempDir drive;
  const DosPaths paths = PathsWith({{"OSTREL_DRIVE_C", drive.Path()}});
  ManualClock clock({});
  const std::string dir = drive / "00000001.001";
  ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((dir + "/SUB").c_str(), 0777), 0);
  Touch(dir + "/A.TXT", false);
  MemoryConsole console;
  EXPECT_NO_THROW(RemoveWorkDir(paths, "C:\\00000001.001", true, console, clock));
  EXPECT_FALSE(std::filesystem::exists(dir + "/A.TXT"));
  EXPECT_TRUE(DirectoryExists(dir + "/SUB"));
}

// ---- Status lines ---------------------------------------------------------

TEST(StatusLinesTest, Layout) {
  const StatusLines lines = ComposeStatusLines({.caller_name = "  Ann Caller ",
                                                .location = "Springfield, USA  ",
                                                .security = 50,
                                                .baud = 2400,
                                                .last_qwk_day = kDay01011980,
                                                .calls = 42});
  EXPECT_EQ(lines.line1,
            "Ann Caller from Springfield, USA                  Sec: 50       ALT-H = HangUp");
  EXPECT_EQ(lines.line1.size(), 78u);
  EXPECT_EQ(lines.line2.substr(0, 64),
            "Ostrel 3.2   2400 Baud   Last QWK: 01-01-80   Times On: 42      ");
  EXPECT_EQ(lines.line2.substr(64), "ALT-C = Chat");
  EXPECT_EQ(lines.line2.size(), 76u);

  const StatusLines long_lines = ComposeStatusLines(
      {.caller_name = std::string(40, 'N'), .location = std::string(40, 'L'), .security = 65535});
  EXPECT_EQ(long_lines.line1.size(), 78u);
  EXPECT_EQ(long_lines.line1.substr(0, 46), std::string(40, 'N') + " from ");
}

// ---- End texts ------------------------------------------------------------

TEST(EndTexts, RunTimeErrorReport) {
  // The report has seven lines: the date, a fixed line, the exit code, the classified message and
  // the address in three lines. The segment and offset are four upper-case hex digits,
  // zero-padded, so 0xF3 shows as 00F3.
  const DateTime when{.year = 2026, .month = 3, .day = 5, .hour = 14, .minute = 7, .second = 9};
  EXPECT_EQ(RunTimeErrorReport(when, 2, 0x1A2B, 0xF3),
            (std::vector<std::string>{"Date : 05-Mar At 14:07:09", "Run-time error occurred",
                                      "Exitcode = 2", "DOS ERROR      :File not found",
                                      "Address of error:", "  Segment: 1A2B",
                                      "  Offset:  00F3"}));
  struct Case {
    std::uint16_t number;
    const char* text;
  };
  for (const Case c : {Case{8, "DOS ERROR      :8"}, Case{255, "UNKNOWN ERROR  :255"},
                       Case{100, "I/O ERROR      :Disk read error, read past eof on Typed File"},
                       Case{152, "CRITICAL ERROR :Drive not ready"},
                       Case{201, "FATAL ERROR    :Range check"}}) {
    EXPECT_EQ(RunTimeErrorReport(when, c.number, 0, 0)[3], c.text);
  }
}

// Each call appends and returns 0, with lines ended by CR LF, so two seven-line reports give 14
// line feeds. A DateTime without time fields prints 00:00:00.
TEST(EndTexts, ErrorReportsAppendToTheFile) {
  TempDir dir;
  const std::string path = dir / kErrorLogName;
  const DateTime when{.year = 2026, .month = 12, .day = 31};
  ASSERT_EQ(AppendErrorReport(path, RunTimeErrorReport(when, 2, 1, 2)), 0);
  ASSERT_EQ(AppendErrorReport(path, RunTimeErrorReport(when, 5, 1, 2)), 0);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("Date : 31-Dec At 00:00:00\r\nRun-time error occurred\r\nExitcode = 2\r\n"),
            0u);
  EXPECT_NE(text.find("Exitcode = 5\r\nDOS ERROR      :File access denied\r\n"),
            std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 14);
}

// The short style carries the time alone. The long style adds the day and month abbreviation and
// the OSTREL tag.
TEST(EndTexts, LogoffLineBothStyles) {
  const DateTime when{.year = 2026, .month = 7, .day = 4, .hour = 9, .minute = 5, .second = 3};
  EXPECT_EQ(LogoffLine(when, true), "> 09:05:03  Logged Off thru Ostrel");
  EXPECT_EQ(LogoffLine(when, false), "> 04-Jul 09:05:03 OSTREL Caller Logged Off Normally");
}

// Codes 0 and 1 give one line each. Code 7 gives its error text followed by a separate "Ostrel
// Aborted" line.
TEST(EndTexts, EndCodeLines) {
  EXPECT_EQ(TermReasonLines(0), std::vector<std::string>{"Normal Termination"});
  EXPECT_EQ(TermReasonLines(1), std::vector<std::string>{"Carrier Lost..."});
  EXPECT_EQ(TermReasonLines(7),
            (std::vector<std::string>{"ERROR: CTS - Clear To Send Error/Time Out!",
                                      "Ostrel Aborted"}));
}

// ---- Start-up's derived values --------------------------------------------

TEST(StartUpValues, RequiredListAndCallerName) {
  // The list's tabs, CR and LF are dropped and it is framed by single spaces; empty input gives
  // two spaces. Caller names are capitalised per blank-separated word and padded to 25:
  // "mARY-jane" gives "Mary-jane". A 40-letter name is cut to 35.
  EXPECT_EQ(BuildRequiredList("\t 1 2 15\r\n"), " 1 2 15 ");
  EXPECT_EQ(BuildRequiredList(""), "  ");
  EXPECT_EQ(DoorCallerName("ANN CALLER"), "Ann Caller               ");
  EXPECT_EQ(DoorCallerName("mARY-jane o'NEIL"), "Mary-jane O'neil         ");
  EXPECT_EQ(DoorCallerName(std::string(40, 'X')), "X" + std::string(34, 'x'));
}

TEST(StartUpValues, SystemLogAndDirectories) {
  // A full path is kept. A bare name is joined to the given directory. A drive-qualified name such
  // as "D:RA.LOG" loses its drive and is joined to the directory too.
  EXPECT_EQ(SystemLogPath("C:\\RA\\RA.LOG", "C:\\RA\\NODE1\\"), "C:\\RA\\RA.LOG");
  EXPECT_EQ(SystemLogPath("RA.LOG", "C:\\RA\\NODE1\\"), "C:\\RA\\NODE1\\RA.LOG");
  EXPECT_EQ(SystemLogPath("D:RA.LOG", "C:\\RA\\"), "C:\\RA\\RA.LOG");

  // A missing trailing backslash is added and one already present is kept. An empty field stays
  // empty unless the flag is true, when it becomes a lone backslash.
  EXPECT_EQ(DirectoryField("C:\\RA\\MSGBASE", false), "C:\\RA\\MSGBASE\\");
  EXPECT_EQ(DirectoryField("C:\\RA\\TEXT\\", true), "C:\\RA\\TEXT\\");
  EXPECT_EQ(DirectoryField("", false), "");
  EXPECT_EQ(DirectoryField("", true), "\\");
  // A long directory keeps its separator.
  const std::string long_dir = "C:\\" + std::string(40, 'D');
  EXPECT_EQ(DirectoryField(long_dir, false), long_dir + "\\");
}

TEST(StartUpValues, CentredLine) {
  // "Release 3.2" is 11 characters, leaving 69 of 80 columns as padding: 34 go left and 35 right,
  // so the odd space falls on the right. An 80-character line is returned unchanged.
  EXPECT_EQ(CentredLine("Release 3.2"), std::string(34, ' ') + "Release 3.2" + std::string(35, ' '));
  EXPECT_EQ(CentredLine(std::string(80, 'x')), std::string(80, 'x'));
}

}  // namespace
}  // namespace ostrel

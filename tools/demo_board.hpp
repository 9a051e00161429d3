// The demo board: a complete, consistent small RemoteAccess board with a
// Hudson message base, written into one host directory that stands for
// drive C:. The README's demo runs the door on it, tests build their own
// boards with it, and benchmarks build a full-size base with it.
//
// Layout below the directory (DOS path = C:\ + the same):
//   RA\            CONFIG.RA MESSAGES.RA FILES.RA LIMITS.CTL SYSINFO.BBS
//                  LASTCALL.BBS DOOR.ID RA.LOG
//   RA\MSGBASE\    MSGINFO MSGIDX MSGTOIDX MSGHDR MSGTXT LASTREAD (.BBS)
//   RA\TEXT\       the door's screens, bulletins, welcome/news/goodbye
//   RA\NODE1\      EXITINFO.BBS DORINFO1.DEF
//   OSTREL\        OSTREL.CFG OSUSER.DAT
//   QWK\           packets of a local logon
//   FILES\<AREA>\  download areas with FILES.BBS and real files
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ostrel {

struct DemoBoardOptions {
  int messages = 150;        // messages in the Hudson base (deleted ones included)
  int message_boards = 12;   // boards that hold messages, 1..200
  bool local = true;         // local logon (COM0) or a remote caller on COM1
  std::uint16_t baud = 0;    // the caller's speed; 0 for a local logon
  bool ansi = true;          // the caller's graphics mode
  bool known_caller = false; // the caller already has an OSUSER.DAT record
  int users = 5;             // records of LASTREAD.BBS (the board's users)
  std::uint32_t seed = 1;    // for the varied parts of message texts
};

// What the builder tells its caller about the board it wrote.
struct DemoBoard {
  std::string root;                           // host directory of drive C:
  std::map<std::string, std::string> env;     // OSTREL_DRIVE_C, RA
  std::string config_path;                    // host path of OSTREL.CFG
  std::string caller_name;                    // as the door builds it
  int messages = 0;                           // active messages
  int deleted = 0;                            // deleted messages
  std::vector<int> named_boards;              // boards with a name
};

// Writes the board into `dir` (created when missing; existing board files
// are overwritten). Throws RunTimeError when a file cannot be written.
DemoBoard BuildDemoBoard(const std::string& dir, const DemoBoardOptions& options);

// The caller of every demo board.
inline constexpr const char* kDemoCallerFirst = "ANN";
inline constexpr const char* kDemoCallerLast = "CALLER";
inline constexpr int kDemoCallerUserRecord = 1;
inline constexpr std::uint16_t kDemoCallerSecurity = 50;

}  // namespace ostrel

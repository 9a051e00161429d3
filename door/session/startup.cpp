// Start-up: parameters, configuration, external programs, drop files, the
// board's files, the work directory, the caller record and the screens.
#include "door/session/startup.hpp"

#include "door/session/caller_record.hpp"
#include "door/session/menu.hpp"
#include "door/session/page_chat.hpp"
#include "door/session/program_search.hpp"
#include "door/session/session_end.hpp"
#include "door/session/sysop_shell.hpp"
#include "door/session/work_dir.hpp"
#include "formats/board_files.hpp"
#include "formats/product.hpp"
#include "platform/ascii_case.hpp"
#include "platform/record_file.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// Pause after CheckProgram's console message, before the session ends.
constexpr std::int64_t kNotLocatedPauseMs = 3000;
// Pause used by most aborts: an unreadable CONFIG.RA, MESSAGES.RA or LASTREAD.BBS, and a missing
// EXITINFO.BBS.
constexpr std::int64_t kAbortPauseMs = 2000;
// Pause after the FILES.RA notice; unlike the other pauses, start-up continues after it.
constexpr std::int64_t kFilesRaPauseMs = 1200;
// Carriage return: only this key leaves the welcome screen.
constexpr std::uint8_t kEnterKey = 13;
// DoorCallerName pads names to this width but keeps longer ones up to kNameCapacity.
constexpr std::size_t kNameWidth = 25;
constexpr std::size_t kNameCapacity = 35;
// Opened only when the second argument is DEBUG in any letter case.
constexpr const char* kDiagnosticLogName = "OSTREL.DBG";

bool IsBlankOrControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes up to and including space, and DEL, count as blank. Bytes above 127 count as text
  // because the cast is unsigned.
  return u <= ' ' || u == 127;
}

// "ERROR: " in light red, then the message in white and a line end.
void CallerError(Session& session, std::string_view message) {
  session.io.WriteText(kBlack, kLightRed, false, "ERROR: ");
  session.io.WriteLine(kBlack, kWhite, false, message);
}

// Console-only abort: the caller sees none of these lines. The pause runs before EndSession, and
// with a pause of 0 the session ends at once.
[[noreturn]] void AbortOnConsole(Session& session, std::initializer_list<std::string> lines,
                                 std::int64_t pause_ms) {
  for (const std::string& line : lines) session.console.WriteLine(line);
  session.clock.Sleep(pause_ms);
  EndSession(session, TermReason::kNormal);
}

void CheckProgram(Session& session, const std::string& name) {
  // An empty search result means not found. The bell and two lines go to the console, and the
  // session ends with plain EndSession because no work directory exists yet at steps 9-10.
  if (!FindExternalProgram(session.paths, name, session.own_dir).empty()) return;
  session.console.Write("\a");
  AbortOnConsole(session,
                 {name + " was not located on your DOS path!",
                  "Please correct the problem and try again..."},
                 kNotLocatedPauseMs);
}

// Steps 5 and 6: the configuration file.
void LoadConfiguration(Session& session) {
  // With no arguments the configuration's name is unknown, so nothing further is tried.
  if (session.args.empty()) {
    AbortOnConsole(session,
                   {"You must pass the path/name of OSTREL.CFG to OSTREL.EXE!",
                    "Please read the documentation for installing Ostrel!", "Aborting Ostrel..."},
                   0);
  }
  const std::string& name = session.args[0];
  std::string host;
  RecordFile file;
  // A path that will not resolve and a file that will not open with DoorConfig::kSize both end the
  // session with the same message.
  if (session.paths.TryResolve(name, host) != 0 ||
      file.TryOpen(host, DoorConfig::kSize, OpenMode::kRead) != 0) {
    AbortOnConsole(session, {name + " not found!", "Aborting Ostrel..."}, 0);
  }
  // The whole configuration record is read into session.config; every later step reads from it.
  file.Read(session.config.span());
}

// Step 16: CONFIG.RA.
void LoadConfigRa(Session& session) {
  const std::string ra_path = session.config.RaSystemPath();
  std::string host;
  RecordFile file;
  if (session.paths.TryResolve(ra_path + "Config.RA", host) != 0 ||
      file.TryOpen(host, ConfigRa::kSize, OpenMode::kRead) != 0) {
    AbortOnConsole(session,
                   {"ERROR: " + ra_path + "CONFIG.RA not found! Please check your configuration.",
                    "Aborting Ostrel..."},
                   0);
  }
  // Open failures are reported on the console and a read failure to the caller. Both end with
  // plain EndSession, since no work directory exists yet at step 16.
  if (file.TryRead(session.config_ra.span()) != 0) {
    CallerError(session, "Could not read CONFIG.RA! Aborting...");
    session.clock.Sleep(kAbortPauseMs);
    EndSession(session, TermReason::kNormal);
  }
}

// Step 19.
void ShowWelcome(Session& session) {
  DoorIo& io = session.io;
  ClearScreenMarked(session);
  // A sysop's OSTWELC screen replaces the two built-in title lines; the release line is shown
  // either way.
  if (session.TextScreenExists("OSTWELC")) {
    io.ShowTextFile(MakeAttribute(kLightGrey), 2, kYellow, "OSTWELC", session.text_path);
  } else {
    for (int i = 0; i < 5; ++i) io.NewLine();
    io.WriteText(kBlack, kYellow, false, CentredLine("Ostrel - The QWK Compatible Mail Door"));
    io.WriteText(kBlack, kYellow, false, CentredLine("for RemoteAccess 1.xx"));
  }
  io.WriteText(kBlack, kLightCyan, false,
               CentredLine("Release " + std::string(kProductVersion)));
  io.NewLine();
  io.WriteText(kBlack, kLightGrey, false, std::string(33, ' ') + "<Press Enter>");
  // Other keys are read and discarded; the loop has no time limit.
  while (io.ReadKey().Ascii() != kEnterKey) {
  }
  ClearScreenMarked(session);
}

// Step 23: MESSAGES.RA into the board table.
void LoadBoards(Session& session) {
  std::string host;
  BoardTableLoad load;
  // A file that cannot be found is folded into kOpenFailed, so both cases share the console
  // message.
  if (FindBoardFile(session.paths, session.config.RaSystemPath(), kMessagesRaName, host) != 0) {
    load.status = BoardTableStatus::kOpenFailed;
  } else {
    load = LoadBoardTable(host, session.boards);
  }
  if (load.status == BoardTableStatus::kOpenFailed) {
    session.console.WriteLine("ERROR: MESSAGES.RA not found! Please check your configuration.");
    session.console.WriteLine("Aborting Ostrel...");
    session.clock.Sleep(kAbortPauseMs);
    // EndWithCleanup rather than EndSession, because the work directory was created at step 17 and
    // is removed too.
    EndWithCleanup(session);
  }
  if (load.status == BoardTableStatus::kTooShort) {
    CallerError(session, "Could not read MESSAGES.RA! Aborting...");
    session.clock.Sleep(kAbortPauseMs);
    EndWithCleanup(session);
  }
}

// Step 25: the caller's last-read pointers.
void LoadLastRead(Session& session) {
  const LastReadStatus status =
      session.message_base->TryReadLastRead(session.exit_info.UserRecord(), session.last_read);
  if (status == LastReadStatus::kOk) return;
  // kBadPosition gets the size-mismatch message; every other non-ok status gets the generic one.
  CallerError(session, status == LastReadStatus::kBadPosition
                           ? "USERS.BBS and LASTREAD.BBS do not correspond in size! Aborting..."
                           : "Could not read LASTREAD.BBS! Aborting...");
  session.clock.Sleep(kAbortPauseMs);
  EndWithCleanup(session);
}

// Step 30: FILES.RA into the file-area table.
void LoadFileAreas(Session& session) {
  std::string host;
  if (std::uint16_t err =
          FindBoardFile(session.paths, session.config.RaSystemPath(), kFilesRaName, host);
      err != 0) {
    // Unlike the other board files, failing to find or open FILES.RA throws a run-time error
    // carrying the DOS error number instead of aborting with a message.
    throw RunTimeError(err);
  }
  const FileAreaLoad load = LoadFileAreaTable(host, session.file_areas);
  if (load.status == FileAreaLoadStatus::kOpenFailed) throw RunTimeError(load.dos_error);
  // A read failure is not fatal. The caller is told, and file functions are switched off in the
  // in-memory configuration for the rest of the call.
  if (load.status == FileAreaLoadStatus::kReadFailed) {
    session.io.WriteText(kBlack, kLightRed, false, "ERROR: ");
    session.io.WriteLine(kBlack, kWhite, false, "Could not read FILES.RA!");
    session.io.WriteLine(kBlack, kYellow, false, "File functions disabled.");
    session.clock.Sleep(kFilesRaPauseMs);
    session.config.SetEnableFiles(false);
  }
}

// The message base directory as a host directory ("" = working directory).
std::string MessageBaseHostDir(Session& session) {
  // An empty MsgBasePath means the working directory.
  if (session.msg_base_path.empty()) return ".";
  std::string host = session.paths.Resolve(session.msg_base_path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

}  // namespace

std::string BuildRequiredList(std::string_view required_confs) {
  std::size_t first = 0;
  std::size_t last = required_confs.size();
  while (first < last && IsBlankOrControl(required_confs[first])) ++first;
  while (last > first && IsBlankOrControl(required_confs[last - 1])) --last;
  // E.g. "  1 5\r" gives " 1 5 ", and an all-blank field gives two blanks. Inner blanks are kept.
  return " " + std::string(required_confs.substr(first, last - first)) + " ";
}

std::string DoorCallerName(std::string_view drop_file_name) {
  std::string name = ProperCase(drop_file_name);
  // E.g. a 10-character name gets 15 blanks, a 30-character name stays at 30, and a 40-character
  // name is cut to 35.
  if (name.size() < kNameWidth) name.append(kNameWidth - name.size(), ' ');
  if (name.size() > kNameCapacity) name.resize(kNameCapacity);
  return name;
}

std::string SystemLogPath(std::string_view log_name, std::string_view exit_info_path) {
  // Any backslash means a full path, used unchanged. Otherwise a drive prefix up to the last colon
  // is dropped; e.g. "C:RA.LOG" with "D:\RA\" gives "D:\RA\RA.LOG".
  if (log_name.find('\\') != std::string_view::npos) return std::string(log_name);
  const std::size_t colon = log_name.rfind(':');
  const std::string_view file = colon == std::string_view::npos ? log_name
                                                                : log_name.substr(colon + 1);
  return std::string(exit_info_path) + std::string(file);
}

std::string DirectoryField(std::string_view field, bool always) {
  std::string dir(field);
  // E.g. ("", false) stays "", ("", true) gives "\", "C:\RA" gains a trailing backslash, and
  // "C:\RA\" is unchanged.
  if ((always || !dir.empty()) && (dir.empty() || dir.back() != '\\')) dir += '\\';
  return dir;
}

std::string CentredLine(std::string_view text) {
  const std::size_t width = kScreenColumns;
  std::string line;
  // An odd leftover goes to the right: 21 characters in 80 columns get 29 blanks before and 30
  // after. Text as wide as the screen or wider is neither padded nor cut.
  if (text.size() < width) line.assign((width - text.size()) / 2, ' ');
  line.append(text);
  if (line.size() < width) line.append(width - line.size(), ' ');
  return line;
}

void StartUp(Session& session) {
  DoorIo& io = session.io;
  // 1. The kit's diagnostic log.
  if (session.args.size() >= 2 && UpperCase(session.args[1]) == "DEBUG") {
    io.EnableDiagnosticLog(kDiagnosticLogName);
  }
  // 2.-4. The console is the program's; the kit's settings and hot keys.
  io.SetProgramName(kProductName);
  io.SetMultiNode(true);
  // The hot-key handlers capture the session by reference, so the session must outlive the kit's
  // bindings. They are switched on only in RunDoor, after start-up.
  io.BindSysopHotKey('J', [&session] { SysopShell(session); });
  io.BindSysopHotKey('H', [&session] { HangUpOnCaller(session); });
  io.BindSysopHotKey('C', [&session] { SysopChat(session); });

  // 5.-6. The configuration.
  LoadConfiguration(session);
  DoorConfig& config = session.config;
  // 7.-8.
  session.required_list = BuildRequiredList(config.RequiredConfs());
  session.ext_protocols = BuildExtProtocolTable(config);
  // 9.-10. The programs the call relies on.
  for (const ExtProtocolEntry& entry : session.ext_protocols) {
    // Only protocols with a program name are checked. Of the packers, only number 1's pack and
    // unpack programs are required.
    if (!entry.program.empty()) CheckProgram(session, entry.program);
  }
  CheckProgram(session, config.Packer(1).PackProgram());
  CheckProgram(session, config.Packer(1).UnpackProgram());

  // 11. EXITINFO.BBS.
  const std::string exit_info_path = config.ExitInfoPath();
  {
    std::string host;
    RecordFile file;
    // EXITINFO.BBS is located through ExitInfoPath from the configuration, so it cannot be read
    // before step 5.
    if (session.paths.TryResolve(exit_info_path + "EXITINFO.BBS", host) != 0 ||
        file.TryOpen(host, ExitInfo::kSize, OpenMode::kRead) != 0) {
      AbortOnConsole(session,
                     {"\a" + exit_info_path + "EXITINFO.BBS not found! Aborting Ostrel..."},
                     kAbortPauseMs);
    }
    file.Read(session.exit_info.span());
  }
  // 12.-13. The drop files through the kit, and the caller's line.
  io.ReadDropFiles("1", exit_info_path);
  session.console.KitStarted(io.Console().HasTerminal(),
                             io.CallerLine() != nullptr && io.CallerLine()->Describe() == "stdio");
  // The FOSSIL check applies only to remote calls; a local call continues without it.
  if (!io.Local() && !io.FossilPresent()) {
    AbortOnConsole(session, {"FOSSIL Driver not detected! Aborting Ostrel..."}, 0);
  }
  // 14.
  io.WriteText(kBlack, kLightGrey, false, "");
  // 15. OSUSER.DAT exists from here on.
  session.user_file_path = session.paths.Resolve(config.UserFilePath() + "OSUSER.DAT");
  // Created empty when missing, so later steps find OSUSER.DAT in place.
  DoorUserFile(session.user_file_path).CreateEmptyIfMissing();
  // 16. CONFIG.RA; the status lines show from here on.
  LoadConfigRa(session);
  io.ShowStatusLines(true);
  // 17. The work directory.
  session.work_dir = CreateWorkDir(session.paths, config.WorkDrive(), ClockSeededDraw(session.clock));
  // 18. The external protocol commands.
  const std::string packet_base = session.work_dir + "\\" + config.QwkBbsId();
  // Each protocol command's tokens are replaced with the port, the caller's baud rate and the two
  // packet paths, so this must follow both EXITINFO.BBS and the work directory.
  SubstituteCommandTokens(session.ext_protocols, {.port = io.Port(),
                                                  .baud = session.exit_info.BaudRate(),
                                                  .packet_path = packet_base + ".QWK",
                                                  .reply_path = packet_base + ".REP"});
  // 20.-21. (The text directory is needed by the welcome screen of step 19.)
  session.system_log = SystemLogPath(session.config_ra.SystemLog(), exit_info_path);
  session.msg_base_path = DirectoryField(session.config_ra.MsgBasePath(), false);
  session.text_path = DirectoryField(session.config_ra.TextPath(), true);
  session.config_ra.SetTextPath(session.text_path);
  // 19. The welcome screen.
  ShowWelcome(session);
  // 22. The region-lock test.
  session.message_base = std::make_unique<MessageBase>(MessageBaseHostDir(session), session.clock);
  session.locking_available = session.message_base->RunLockTest();
  // 23. The message boards.
  LoadBoards(session);
  // 24. CONTROL.DAT and the caller's names.
  session.control_dat = session.work_dir + "\\CONTROL.DAT";
  // Both names are padded to the door's comparison width before FindOrCreateCallerRecord runs.
  session.caller_name = DoorCallerName(session.exit_info.CallerName());
  session.caller_alias = DoorCallerName(session.exit_info.CallerAlias());
  // 25. The caller's last-read pointers.
  LoadLastRead(session);
  // 26.-27. The caller's door record and the status lines.
  FindOrCreateCallerRecord(session);
  ShowCallerStatusLines(session);
  // 28.-29. Message limits and protocols of this call.
  const MessageLimits limits = config.LimitsForSpeed(session.exit_info.BaudRate());
  session.msg_limit = limits.total;
  session.conf_msg_limit = limits.per_conf;
  session.offered_protocols = config.OfferedProtocols();
  // 30. The file areas.
  LoadFileAreas(session);
  // 31. The news screen.
  if (session.TextScreenExists("OSTNEWS")) {
    io.ShowTextFile(MakeAttribute(kLightGrey), 2, kYellow, "OSTNEWS", session.text_path);
  }
  // 32. The message base files are bound to the base directory by
  // `message_base`.
}

void RunDoor(Session& session) {
  StartUp(session);
  // 33. The hand-over to the command menu.
  DoorIo& io = session.io;
  // Sysop hot keys are switched on only now, after every start-up step has succeeded.
  io.EnableSysopHotKeys(true);
  io.SetStopKeys(kMenuStopKeys, true);
  // A blank command makes the loop run at least one menu pass. Only Q leaves it, leading to the
  // goodbye box and the end.
  session.menu_command = ' ';
  while (session.menu_command != 'Q') RunMenuPass(session);
  ShowGoodbyeBox(session);
  RemoveWorkDir(session, true);
  EndSession(session, TermReason::kNormal);
}

}  // namespace ostrel

// The system statistics screen (menu command S): the message base's
// numbers from MSGINFO.BBS, the board's calls from SYSINFO.BBS and the last
// caller from LASTCALL.BBS.
#include <algorithm>
#include <optional>
#include <string>

#include "door/session/caller_record.hpp"
#include "door/session/page_chat.hpp"
#include "formats/board_files.hpp"
#include "formats/lastcall.hpp"
#include "formats/sysinfo.hpp"
#include "platform/dos_error.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// The title is centred over 58 columns.
constexpr int kTitleWidth = 58;
constexpr char kRuleCharacter = static_cast<char>(196);  // a single horizontal line

void WriteCount(DoorIo& io, const char* label, unsigned value) {
  io.WriteText(kBlack, kWhite, false, label);
  io.WriteLine(kBlack, kLightGreen, false, std::to_string(value));
}

// The newest call, or nothing when LASTCALL.BBS cannot be had or holds no
// whole record.
std::optional<LastCallRecord> LastCall(const Session& session) {
  std::optional<LastCallRecord> last;
  std::string host;
  if (FindBoardFile(session.paths, session.config.RaSystemPath(), kLastCallName, host) != 0 ||
      ReadLastCall(host, last) != 0) {
    return std::nullopt;
  }
  return last;
}

}  // namespace

void ShowSystemStats(Session& session) {
  DoorIo& io = session.io;
  // Start-up has bound the message base to MsgBasePath.
  const MsgInfoRecord info = session.message_base->ReadInfo();
  ClearScreenMarked(session);

  const std::string name = session.config_ra.SystemName();
  const int indent = std::max(0, (kTitleWidth - static_cast<int>(name.size())) / 2);
  io.WriteLine(kBlack, kYellow, false,
               std::string(static_cast<std::size_t>(indent), ' ') + "System Statistics for " +
                   name);
  io.WriteLine(kBlack, kLightMagenta, false, std::string(kScreenColumns, kRuleCharacter));

  WriteCount(io, " Low Message Number: ", info.LowMsg());
  WriteCount(io, "High Message Number: ", info.HighMsg());
  WriteCount(io, "    Active Messages: ", info.TotalMsgs());
  io.NewLine();

  std::string sysinfo_path;
  ThrowIfFailed(
      FindBoardFile(session.paths, session.config.RaSystemPath(), kSysInfoName, sysinfo_path));
  SysInfoRecord sysinfo;
  ThrowIfFailed(ReadSysInfo(sysinfo_path, sysinfo));
  io.WriteText(kBlack, kWhite, false, "This system has had ");
  io.WriteText(kBlack, kYellow, false, std::to_string(sysinfo.TotalCalls()));
  io.WriteLine(kBlack, kWhite, false, " calls.");
  io.NewLine();

  io.WriteText(kBlack, kWhite, false, "The Last Caller was ");
  if (const std::optional<LastCallRecord> last = LastCall(session)) {
    io.WriteText(kBlack, kYellow, false, last->CallerName());
    io.WriteText(kBlack, kWhite, false, " from ");
    io.WriteText(kBlack, kLightGreen, false, last->Location());
    io.WriteText(kBlack, kWhite, false, " at ");
    io.WriteText(kBlack, kLightCyan, false, std::to_string(last->Baud()));
    io.WriteLine(kBlack, kWhite, false, " baud.");
    io.NewLine();
    io.NewLine();
  } else {
    io.WriteLine(kBlack, kLightRed, false, "INFORMATION UNAVAILABLE");
    io.NewLine();
  }
  WaitForEnter(session);
}

}  // namespace ostrel

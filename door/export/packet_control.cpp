// CONTROL.DAT from the session.
#include "door/export/packet_control.hpp"

#include "formats/board_access.hpp"

namespace ostrel {

namespace {

// Board names are cut to this many characters when no short name is configured.
constexpr std::size_t kBoardNameCut = 10;

}  // namespace

// A board the caller may not read is still listed, but under the empty conference name. Otherwise
// the configured short name is preferred over the cut board name.
std::string ConferenceListName(const Session& session, int board) {
  if (!CheckBoardAccess(session.boards, board, session.Access()).MayRead) {
    return std::string(kEmptyConferenceName);
  }
  const std::string short_name = session.config.ConfShortName(board);
  if (!short_name.empty()) return short_name;
  return session.boards[board].name.substr(0, kBoardNameCut);
}

// Gathers the fields from the drop file, the exit information and the two configurations.
ControlDatInput PacketControlInput(const Session& session) {
  const DropFileInfo& caller = session.io.Caller();
  const ExitInfo& exit_info = session.exit_info;
  ControlDatInput in;
  in.board_name = caller.board_name;
  in.board_location = session.config_ra.Location();
  in.sysop_name = session.config.SysopName();
  in.qwk_bbs_id = session.config.QwkBbsId();
  in.logon_date = exit_info.LogonDate();
  in.logon_time = exit_info.LogonTime();
  in.caller_name = caller.full_name;
  in.caller_first_name = caller.caller_first_name;
  in.caller_location = caller.location;
  // Only boards with a name are listed, in ascending board number.
  for (int board = 1; board <= kMaxBoards; ++board) {
    if (!session.boards[board].Defined()) continue;
    in.conferences.push_back(
        ControlDatConference{static_cast<std::uint8_t>(board), ConferenceListName(session, board)});
  }
  in.ansi = session.io.Ansi();
  in.data_phone = exit_info.DataPhone();
  in.home_phone = exit_info.HomePhone();
  in.security_level = caller.security_level;
  in.last_call_date = exit_info.LastCallDate();
  in.last_call_time = exit_info.LastCallTime();
  in.times_called = exit_info.Calls();
  in.downloads = exit_info.Downloads();
  in.uploads = exit_info.Uploads();
  in.time_limit = exit_info.TimeLimit();
  // The minutes left at the time CONTROL.DAT is built.
  in.minutes_left = session.io.MinutesLeft();
  in.system_name = session.config_ra.SystemName();
  in.total_calls = exit_info.SystemCalls();
  return in;
}

void WritePacketControlDat(Session& session) {
  WriteControlDat(session.paths.Resolve(session.work_dir + "\\CONTROL.DAT"),
                  PacketControlInput(session));
}

}  // namespace ostrel

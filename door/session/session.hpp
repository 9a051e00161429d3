// The session: everything one run of the door knows about its call.
//
// One Session exists per run; start-up fills it in a fixed order and every
// later part of the door reads it. It holds the board's and the door's
// records as read at start-up, the caller's door record, the values derived
// from them and the per-call flags. Nothing here is freed before the end of
// the run; the door has no other state outside it.
//
// What holds once start-up is through: `config`, `exit_info`, `config_ra`,
// `boards`, `last_read` and `file_areas` are loaded; `work_dir` exists;
// `user` is the caller's record at `user_index` in OSUSER.DAT.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door/reply/reply_text.hpp"
#include "door/session/console.hpp"
#include "door/session/protocol_commands.hpp"
#include "formats/board.hpp"
#include "formats/board_access.hpp"
#include "formats/config_ra.hpp"
#include "formats/door_config.hpp"
#include "formats/door_user.hpp"
#include "formats/exit_info.hpp"
#include "formats/files_ra.hpp"
#include "formats/message_base.hpp"
#include "formats/msg_records.hpp"
#include "platform/clock.hpp"
#include "platform/door_io.hpp"
#include "platform/dos_path.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel {

// The QWK line separator of message texts.
inline constexpr char kQwkLineSeparator = static_cast<char>(0xE3);

// The command keys the menu takes and, without Enter, the stop keys that
// let a command key typed during the menu screen stop it.
inline constexpr std::string_view kMenuStopKeys = "123ACDEFGHLMNPQRSTU";

// Flags of one call that several commands share.
struct PerCallFlags {
  // The answer to "log off after the transfer": "N" until the caller says
  // otherwise in a packet command.
  char logoff_after_transfer = 'N';
  // Command E: download, then log off.
  bool download_then_logoff = false;
  // The sysop's chat request marker.
  bool chat_requested = false;
  // A chat is in progress (Alt-C pressed again during it does nothing).
  bool chat_running = false;
  // Where each page of the conference list starts.
  std::vector<int> conf_page_starts;
};

// A message the export marked received: its number and where its header
// lies in MSGHDR.BBS. Kept so that the marks can be cleared again when the
// packet never reaches the caller.
struct ReceivedMark {
  std::int16_t msg_num = 0;
  std::int64_t position = 0;
  bool operator==(const ReceivedMark&) const = default;
};

// A file the caller flagged in a file area: the area whose `AreaPath`
// holds it and the name as typed (at most 12 characters).
struct FlaggedFile {
  std::uint8_t area = 0;
  std::string name;
  bool operator==(const FlaggedFile&) const = default;
};

// What the packet commands share during a call: the flagged files, what the
// last transfer sent and its result.
struct PacketState {
  // The flagged files in flagging order, at most kMaxFlaggedFiles.
  std::vector<FlaggedFile> flagged;
  // Kilobytes of the files accepted by the daily-limit check this call, less
  // the unflagged ones; not reset by a download.
  std::uint16_t flagged_kb = 0;
  // Host paths of the flagged files that exist, in table order: what the
  // transfer sends after the packet (the DOS form goes to DL_LIST).
  std::vector<std::string> send_list;
  // Counted while DL_LIST is written, added to EXITINFO.BBS after a
  // successful transfer.
  std::int16_t files_sent = 0;
  std::int16_t kb_sent = 0;
  // The result of the last transfer or child program: 0 = success.
  std::int32_t transfer_result = 0;
  // The highest message number read, committed into EXITINFO.BBS with the
  // pointers.
  std::uint16_t highest_read = 0;
  // From the message scan until the packet is delivered or abandoned: a call
  // that ends meanwhile takes the packet's received marks back (the caller
  // never got those messages) and leaves LASTREAD.BBS as it was.
  bool download_in_progress = false;
};

inline constexpr std::size_t kMaxFlaggedFiles = 5;

// What the posting of one reply packet reads or opens once for all its
// replies: the boards' records as MESSAGES.RA holds them (so a board renamed
// or removed during the call is noticed by the next packet), the host path
// of MESSAGES.RA and the system log, open for appending; and the text of the
// reply being taken, whose room serves the next reply. Emptied (the log
// closed) when a packet's walk begins and when it ends.
// A posted reply whose two lines the caller has not been shown yet.
struct PostedReply {
  MsgHdrRecord header;
  std::int16_t msg_num = 0;
  std::string board_name;
};

struct ReplyPacketState {
  std::map<int, BoardRecord> board_records;  // by board number, as read
  // While set, posted replies wait in `unshown` for ShowPostedReplies
  // instead of being shown at once (the base's lock is kept meanwhile).
  bool hold_lines = false;
  std::vector<PostedReply> unshown;
  std::string messages_ra_host;              // empty until first needed
  UniqueFd system_log;                       // the board's log, open from the first line on
  ReplyText text;                            // the reply being taken, its room kept
};

struct Session {
  Session(DoorIo& io_in, Clock& clock_in, Console& console_in, const DosPaths& paths_in,
          std::vector<std::string> args_in)
      : io(io_in),
        clock(clock_in),
        console(console_in),
        paths(paths_in),
        args(std::move(args_in)) {}

  // ---- What the run works with --------------------------------------------
  DoorIo& io;
  Clock& clock;
  Console& console;
  const DosPaths& paths;
  std::vector<std::string> args;  // the command-line parameters, program name not included
  std::string own_dir;            // host directory of the running door program

  // ---- Records read at start-up ---------------------------------------------
  DoorConfig config;
  ExitInfo exit_info;
  ConfigRa config_ra;
  BoardTable boards;
  LastReadRecord last_read;
  FileAreaTable file_areas;

  // ---- The caller's door record ---------------------------------------------
  DoorUser user;
  std::int64_t user_index = -1;
  bool new_door_user = false;
  bool conf_setup_pending = false;
  std::string user_file_path;  // host path of OSUSER.DAT

  // ---- Derived values ------------------------------------------------------------
  std::string caller_name;    // proper case, padded with blanks to 25
  std::string caller_alias;   // the same for the second name
  std::string required_list;  // " " + trimmed RequiredConfs + " "
  ExtProtocolTable ext_protocols;
  std::vector<std::string> offered_protocols;
  std::int16_t msg_limit = 0;
  std::int16_t conf_msg_limit = 0;
  std::string work_dir;        // "C:\000nnnnn.nnn"; empty until created
  std::string msg_base_path;   // empty or ending in "\"
  std::string text_path;       // ending in "\"
  std::string system_log;      // the board's log file (DOS path)
  bool locking_available = false;
  std::string control_dat;     // WorkDir + "\CONTROL.DAT"
  std::unique_ptr<MessageBase> message_base;  // the base at `msg_base_path`

  // ---- Per call ----------------------------------------------------------------
  char menu_command = ' ';
  PerCallFlags flags;
  // Every message marked received by the export since the marks were last
  // cleared, however many.
  std::vector<ReceivedMark> received_marks;
  PacketState packet;
  ReplyPacketState reply_packet;
  // The exit code of an end that names its own (a caller lost during a
  // built-in transfer ends the program with 1); 0 otherwise.
  int end_exit_code = 0;
  // The destination of the last netmail reply that named one ("NET>" line);
  // a later one without a zone of its own goes to this zone.
  NetAddress netmail_destination;

  // The caller as the board access rule sees them.
  [[nodiscard]] CallerAccess Access() const;
  // True when the text directory holds `name` + ".ASC" or `name` + ".ANS".
  [[nodiscard]] bool TextScreenExists(std::string_view name) const;
};

}  // namespace ostrel

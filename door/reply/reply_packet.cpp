// The reply upload and the processing of a reply packet: the packet is
// found, unpacked into the work directory with the caller's archiver, the
// replies of <QwkBbsId>.MSG are walked and each is handed to TakeReply, and
// the counts are reported.
#include "door/reply/reply_packet.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "door/reply/post_reply.hpp"
#include "door/reply/reply_walk.hpp"
#include "door/reply/take_reply.hpp"
#include "door/session/caller_record.hpp"
#include "door/session/page_chat.hpp"
#include "door/session/pointer_tools.hpp"
#include "door/session/program_search.hpp"
#include "door/session/session_end.hpp"
#include "door/transfer/dos_command_line.hpp"
#include "door/transfer/transfer_front.hpp"
#include "door/transfer/windowed_runner.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {
namespace {

constexpr std::int64_t kNotFoundPauseMs = 2500;
constexpr std::int64_t kNoRepliesFilePauseMs = 3000;
constexpr std::int64_t kGoodbyePauseMs = 1000;

// True when `host_path` is a regular file itself (a symbolic link is not
// followed: what a packet unpacks as a link is never read through).
bool IsPlainFile(const std::string& host_path) {
  struct stat st {};
  return ::lstat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Deletes a file when it is there; a file that is there and cannot be
// deleted is a run-time error.
void DeleteIfPresent(const std::string& host_path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(host_path, ec) && !std::filesystem::exists(host_path, ec)) {
    return;
  }
  if (!std::filesystem::remove(host_path, ec) && ec) {
    throw RunTimeError(ErrnoToDos(ec.value()));
  }
}

// The host path of a DOS path, or empty when its drive is not mapped.
std::string HostPathOrEmpty(const DosPaths& paths, std::string_view dos_path) {
  std::string host;
  if (paths.TryResolve(dos_path, host) != 0) return {};
  return host;
}

// The caller's archiver: the `Packer` digit "1".."3"; anything else is
// taken as method 1.
PackerDef CallerPacker(const Session& session) {
  const char digit = session.user.Packer();
  const int method = (digit >= '1' && digit <= '3') ? digit - '0' : 1;
  return session.config.Packer(method);
}

// The name of a plain file matching "*.MSG" in the work directory, empty
// when there is none (a packet made for another board's code).
std::string OtherRepliesFile(const std::string& work_host) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(work_host, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (DosNameMatches("*.MSG", name) && IsPlainFile(it->path().string())) return name;
  }
  return {};
}

void ReportCounts(DoorIo& io, const ReplyCounts& counts) {
  io.NewLine();
  if (counts.normal == 0 && counts.control == 0 && counts.denied == 0) {
    io.WriteLine(kBlack, kLightRed, false, "NO MESSAGES RECEIVED!");
  }
  if (counts.normal > 0) {
    io.WriteText(kBlack, kWhite, false, std::to_string(counts.normal));
    io.WriteLine(kBlack, kLightCyan, false, " normal messages were received.");
  }
  if (counts.control > 0) {
    io.WriteText(kBlack, kWhite, false, std::to_string(counts.control));
    io.WriteLine(kBlack, kLightGreen, false, " configuration messages were received.");
  }
  // The true number of refusals, however many (never wrapped to a byte).
  if (counts.denied > 0) {
    io.WriteText(kBlack, kWhite, false, std::to_string(counts.denied));
    io.WriteLine(kBlack, kLightRed, false,
                 " messages were denied import due to insufficient security.");
  }
}

// After the report: back to the menu, or the log-off the caller chose
// before a download.
void FinishAfterReport(Session& session) {
  DoorIo& io = session.io;
  io.NewLine();
  if (session.flags.logoff_after_transfer == 'N') {
    WaitForEnter(session);
    return;
  }
  if (LogoffCountdown(session)) return;
  io.WriteLine(kBlack, kYellow, false,
               "Thanks for using Ostrel, " + io.Caller().caller_first_name + "! Call again!");
  io.ShowTextFile(MakeAttribute(kLightGrey), 0, kYellow, "Goodbye", session.text_path);
  session.clock.Sleep(kGoodbyePauseMs);
  OrderlyLogoff(session);
}

}  // namespace

void UploadReply(Session& session) {
  DoorIo& io = session.io;
  const std::string bbs_id = session.config.QwkBbsId();
  io.ClearScreen();
  io.RedrawStatus();
  io.WriteText(kBlack, kWhite, false, "Ready to receive ");
  io.WriteText(kBlack, kLightMagenta, false, bbs_id + ".REP");
  io.WriteLine(kBlack, kWhite, false, "!");

  if (!io.Local()) {
    TransferFront(session, TransferDirection::kUpload);
    io.PurgeInput();
    if (session.packet.transfer_result != 0) {
      io.NewLine();
      io.WriteLine(kBlack, kLightRed, false, "\aTransfer aborted!");
      WaitForEnter(session);
      // A failed upload changes nothing of the caller's pointers or marks
      // (a download of this call has committed or restored them already).
      // Whatever part of a packet did arrive goes, so that it is never
      // taken for a reply packet later in the call.
      RemoveWorkDir(session, false);
      return;
    }
  }
  io.NewLine();
  io.WriteLine(kBlack, kYellow, false, "Transfer successful!");
  io.WriteLine(kBlack, kWhite, false, "Processing your reply packet...");
  ProcessReplyPacket(session);
  RemoveWorkDir(session, false);
}

// Replies posted under one hold of the base's lock: a run takes well under
// a millisecond, and each reply costs a lock and a look less.
constexpr int kRepliesPerRun = 32;

ReplyWalkResult ImportReplies(Session& session, const std::string& replies_host) {
  session.reply_packet = {};
  struct StateEnd {
    ReplyPacketState& state;
    ~StateEnd() { state = {}; }
  } const end{session.reply_packet};
  // The base's files stay open from one reply to the next.
  const MessageBase::FileHold hold(*session.message_base);
  // Each reply is written, marked and logged before its lines are shown;
  // the lines reach the caller in a few large writes.
  const DoorIo::OutputBatch batch(session.io);
  // Replies are posted in runs that keep the base's lock from one to the
  // next; the run's lines are shown once it has let the lock go, so the
  // lock is never held while the caller's line is slow.
  std::optional<MessageBase::AppendRun> run;
  int in_run = 0;
  const auto end_run = [&] {
    run.reset();
    session.reply_packet.hold_lines = false;
    in_run = 0;
    ShowPostedReplies(session);
  };
  const ReplyWalkResult walk =
      WalkReplies(replies_host, [&](const QwkReply& reply, ReplyCounts& counts) {
        if (!run) {
          run.emplace(*session.message_base);
          session.reply_packet.hold_lines = true;
        }
        TakeReply(session, reply.header, reply.text, counts);
        if (++in_run == kRepliesPerRun) end_run();
      });
  end_run();
  return walk;
}

void ProcessReplyPacket(Session& session) {
  DoorIo& io = session.io;
  const DosPaths& paths = session.paths;
  const bool local = io.Local();
  const std::string bbs_id = session.config.QwkBbsId();
  const std::string work_dos = session.work_dir;
  const std::string work_host = paths.Resolve(work_dos + "\\");
  const std::string local_dir = session.config.LocalMailPath();
  const std::string packet_name = bbs_id + ".REP";

  // Where the packet is: the work directory (a remote upload) or the local
  // mail directory (the sysop's packet on a local logon).
  const std::string work_packet = work_host + packet_name;
  const std::string local_packet = HostPathOrEmpty(paths, local_dir + packet_name);
  const bool in_work = IsPlainFile(work_packet);
  const bool in_local = !local_packet.empty() && IsPlainFile(local_packet);
  if (!in_work && !in_local) {
    io.WriteText(kBlack, kLightRed, false,
                 "\a" + packet_name + " not found! Aborting reply processing...");
    session.clock.Sleep(kNotFoundPauseMs);
    return;
  }

  // A remote caller's packet is only ever the one in the work directory; a
  // local logon's only the one in the local mail directory.
  const std::string reply_dir = local ? local_dir : work_dos + "\\";
  const PackerDef packer = CallerPacker(session);
  ArchiverRun run;
  run.use = ArchiverUse::kDecompress;
  run.program = FindExternalProgram(paths, packer.UnpackProgram(), session.own_dir);
  run.command_line = DecompressCommandLine(packer, reply_dir, bbs_id, work_dos);
  run.work_dir = work_host;
  // The exit code is not examined: whether a replies file came out says
  // whether unpacking worked.
  session.packet.transfer_result = RunArchiver(io.Screen(), paths, run);

  const std::string replies_dos = work_dos + "\\" + bbs_id + ".MSG";
  const std::string replies_host = work_host + bbs_id + ".MSG";
  if (!IsPlainFile(replies_host)) {
    io.WriteText(kBlack, kLightMagenta, false, "ERROR: ");
    io.WriteLine(kBlack, kYellow, false, replies_dos + " was not found!");
    if (const std::string other = OtherRepliesFile(work_host); !other.empty()) {
      io.WriteText(kBlack, kLightGreen, false, other);
      io.WriteLine(kBlack, kYellow, false, " was found instead.");
    }
    io.WriteLine(kBlack, kLightCyan, false, "Processing aborted...");
    session.clock.Sleep(kNoRepliesFilePauseMs);
    return;
  }

  io.NewLine();
  const ReplyWalkResult walk = ImportReplies(session, replies_host);
  if (walk.damaged_block != 0) {
    io.NewLine();
    io.WriteLine(kBlack, kLightRed, false,
                 "\aYour reply packet is damaged at block " + std::to_string(walk.damaged_block) +
                     "!");
    io.WriteLine(kBlack, kLightRed, false, "The replies from there on were not imported.");
  }

  if (local) {
    if (!local_packet.empty()) DeleteIfPresent(local_packet);
  } else {
    DeleteIfPresent(work_packet);
  }
  DeleteIfPresent(replies_host);

  ReportCounts(io, walk.counts);
  session.exit_info.SetMsgsPosted(
      static_cast<std::uint16_t>(session.exit_info.MsgsPosted() + walk.counts.normal));
  SaveExitInfo(session);
  FinishAfterReport(session);
}

}  // namespace ostrel

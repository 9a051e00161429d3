// The endings of a packet download.
#include "door/export/download_endings.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "door/export/copy_file.hpp"
#include "door/export/download_log.hpp"
#include "door/export/packet_assembly.hpp"
#include "door/export/packet_pointers.hpp"
#include "door/reply/reply_packet.hpp"
#include "door/session/caller_record.hpp"
#include "door/session/session_end.hpp"
#include "formats/product.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// The pauses before OrderlyLogoff once the goodbye screen is up: one second after an abandoned
// download, half a second after a delivered or local one.
constexpr std::int64_t kAbandonedGoodbyePauseMs = 1000;
constexpr std::int64_t kDeliveredGoodbyePauseMs = 500;

enum class GoodbyeScreen {
  kBoard,   // the board's "Goodbye" text screen
  kPacket,  // the door's goodbye screen when it exists, else the board's
};

// True only when the DOS path resolves to a host path and that file exists there; a path that
// cannot be resolved counts as a missing file.
bool DosFileExists(const Session& session, const std::string& dos_path) {
  std::string host;
  return session.paths.TryResolve(dos_path, host) == 0 && FileExists(host);
}

void ShowGoodbye(Session& session, GoodbyeScreen which) {
  const std::uint8_t colour = MakeAttribute(kLightGrey);
  const std::string own = session.config.GoodbyeScreen();
  // The door's own screen is used only when its name is configured and an .ASC or .ANS file of it
  // exists; otherwise the board's "Goodbye" from the text path is shown.
  if (which == GoodbyeScreen::kPacket && !own.empty() &&
      (DosFileExists(session, own + ".ASC") || DosFileExists(session, own + ".ANS"))) {
    session.io.ShowTextFile(colour, 0, kYellow, own, "");
    return;
  }
  session.io.ShowTextFile(colour, 0, kYellow, "Goodbye", session.text_path);
}

// Back to the menu, or the log-off the caller asked for.
void FinishDownload(Session& session, GoodbyeScreen which, std::int64_t pause_ms) {
  // Any value other than 'Y' ends here with the Enter pause; the download sets 'Y' only when the
  // caller answered G.
  if (session.flags.logoff_after_transfer != 'Y') {
    WaitForEnter(session);
    return;
  }
  // A true result from the countdown skips the thanks, the goodbye screen, the pause and
  // OrderlyLogoff.
  if (LogoffCountdown(session)) return;
  session.io.WriteLine(kBlack, kYellow, false,
                       "Thanks for using Ostrel, " +
                           ProperCase(session.io.Caller().caller_first_name) + "! Call again!");
  ShowGoodbye(session, which);
  session.clock.Sleep(pause_ms);
  OrderlyLogoff(session);
}

void DeleteDownloadList(Session& session) {
  // Only the directory named by the RA environment variable is tried; an unresolved path or a
  // missing list leaves nothing to remove.
  const std::string ra = session.paths.Env("RA").value_or("");
  std::string host;
  if (session.paths.TryResolve(WithTrailingBackslash(ra) + "DL_LIST", host) == 0 &&
      FileExists(host)) {
    ::unlink(host.c_str());
  }
}

void AddToDownloadCounters(Session& session) {
  ExitInfo& exit_info = session.exit_info;
  // Both counters are 16 bits wide, so the sums wrap: 65530 downloads plus 10 files sent store 4.
  exit_info.SetDownloads(
      static_cast<std::uint16_t>(exit_info.Downloads() + session.packet.files_sent));
  exit_info.SetDownloadKb(
      static_cast<std::uint16_t>(exit_info.DownloadKb() + session.packet.kb_sent));
}

}  // namespace

void EndAbandonedDownload(Session& session) {
  // The abort text comes first; the packet is then abandoned, the work directory removed, and the
  // menu or log-off follows with the board's goodbye screen.
  session.io.NewLine();
  session.io.WriteLine(kBlack, kLightRed, false, "\aTransfer aborted!");
  AbandonPacket(session);
  RemoveWorkDir(session, false);
  FinishDownload(session, GoodbyeScreen::kBoard, kAbandonedGoodbyePauseMs);
}

void EndDeliveredDownload(Session& session, int exported) {
  DoorIo& io = session.io;
  PacketState& packet = session.packet;
  packet.send_list.clear();
  DeleteDownloadList(session);
  io.NewLine();
  io.WriteLine(kBlack, kYellow, false, "\aTransfer successful!");
  PacketDelivered(session);

  // Committed before a returned reply packet is processed: that processing
  // may end the call (log-off after the transfer), and the caller has the
  // packet either way.
  const DateTime now = session.clock.Now();
  // Both log lines share one time stamp taken once above.
  const bool short_style = session.config_ra.ShortLogStyle();
  AppendSystemLogLine(session, MessagesDownloadedLine(now, short_style, exported));
  AppendSystemLogLine(session, FilesDownloadedLine(now, short_style, packet.files_sent));
  AddToDownloadCounters(session);
  io.WriteLine(kBlack, kWhite, false, "Updating Pointers...");
  CommitPacketPointers(session);
  // The sent counts are cleared only after AddToDownloadCounters has added them; swapping these
  // steps would add nothing to the caller's counters.
  packet.files_sent = 0;
  packet.kb_sent = 0;
  packet.flagged.clear();

  // The reply packet, named by the QWK BBS id, is looked for in the work directory, so it must be
  // processed before RemoveWorkDir below.
  if (DosFileExists(session, session.work_dir + "\\" + session.config.QwkBbsId() + ".REP")) {
    ProcessReplyPacket(session);
  }
  RemoveWorkDir(session, false);
  io.NewLine();
  FinishDownload(session, GoodbyeScreen::kPacket, kDeliveredGoodbyePauseMs);
}

void EndLocalDownload(Session& session, int exported) {
  DoorIo& io = session.io;
  const std::string id = session.config.QwkBbsId();
  const std::string packet = PacketPath(session);
  io.ClearScreen();
  io.RedrawStatus();
  std::string host;
  struct stat info {};
  // When the path cannot be resolved or stat fails, the size shown is 0.
  const long long size =
      session.paths.TryResolve(packet, host) == 0 && ::stat(host.c_str(), &info) == 0
          ? static_cast<long long>(info.st_size)
          : 0;
  io.WriteText(kBlack, kWhite, false, "Packet Name: ");
  io.WriteLine(kBlack, kLightMagenta, false, id + ".QWK");
  io.WriteText(kBlack, kWhite, false, "Packet Size: ");
  io.WriteLine(kBlack, kYellow, false, std::to_string(size));
  io.WriteText(kBlack, kWhite, false, "Packet Time: ");
  io.WriteLine(kBlack, kLightRed, false, "N/A");
  io.WriteText(kBlack, kWhite, false, "   Protocol: ");
  io.WriteLine(kBlack, kLightCyan, false, "Local");
  io.NewLine();

  // The packet always leaves the work directory, also when the local mail
  // directory is the door's current directory: the work directory is
  // emptied below.
  const std::string local_mail = session.config.LocalMailPath();
  // The configured directory is joined straight to the file name, so it is expected to end in a
  // separator.
  if (CopyFile(session, packet, local_mail + id + ".QWK") != CopyResult::kOk) {
    io.WriteLine(kBlack, kLightMagenta, false, id + ".QWK copy failed!");
    // The sysop has no packet: nothing of it may count as read.
    AbandonPacket(session);
    RemoveWorkDir(session, false);
    WaitForEnter(session);
    return;
  }
  ::unlink(host.c_str());
  io.WriteLine(kBlack, kYellow, false, id + ".QWK moved to " + local_mail);
  PacketDelivered(session);
  AppendSystemLogLine(session, MessagesDownloadedLine(session.clock.Now(),
                                                      session.config_ra.ShortLogStyle(), exported));

  io.NewLine();
  io.WriteText(kBlack, kWhite, false, "Do you want your last-read pointer updated (Y/n)? ");
  // Only N keeps the saved pointers; any other key, Enter included, commits them.
  if (io.ReadKey().Upper() == 'N') {
    PutBackSavedPointers(session);
  } else {
    CommitPacketPointers(session);
  }
  RemoveWorkDir(session, false);
  // Without a log-off the local ending returns to the menu at once, with no Enter pause.
  if (session.flags.logoff_after_transfer != 'Y') return;
  io.NewLine();
  FinishDownload(session, GoodbyeScreen::kPacket, kDeliveredGoodbyePauseMs);
}

}  // namespace ostrel

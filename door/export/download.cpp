// The packet download: from the saved pointers through the message scan and
// the caller's choice to the packet made and handed to one of the endings.
#include "door/export/download.hpp"

#include <unistd.h>

#include "door/export/download_endings.hpp"
#include "door/export/message_export.hpp"
#include "door/export/packet_assembly.hpp"
#include "door/export/packet_pointers.hpp"
#include "door/session/caller_record.hpp"
#include "door/session/session_end.hpp"
#include "door/transfer/transfer_front.hpp"
#include "formats/product.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

constexpr char kEnter = 13;

void RemindConferenceSelection(Session& session) {
  DoorIo& io = session.io;
  io.WriteLine(kBlack, kWhite, false,
               ProperCase(io.Caller().caller_first_name) +
                   ", you must configure your conference selections");
  io.WriteLine(kBlack, kWhite, false, "before attempting a packet download.");
  io.NewLine();
  WaitForEnter(session);
}

void DeleteOldPacket(Session& session) {
  std::string host;
  if (session.paths.TryResolve(PacketPath(session), host) == 0 && FileExists(host)) {
    ::unlink(host.c_str());
  }
}

// "(C)ontinue Transfer, (G)oodbye after Transfer, (A)bort Transfer: " and
// the answer; Enter is C.
char AskChoice(Session& session) {
  DoorIo& io = session.io;
  const auto option = [&io](const char* letter, const char* words) {
    io.WriteText(kBlack, kWhite, false, "(");
    io.WriteText(kBlack, kYellow, false, letter);
    io.WriteText(kBlack, kWhite, false, ")");
    io.WriteText(kBlack, kLightCyan, false, words);
  };
  option("C", "ontinue Transfer, ");
  option("G", "oodbye after Transfer, ");
  option("A", "bort Transfer: ");
  char key = 0;
  do {
    key = io.ReadKey().Upper();
  } while (key != 'C' && key != 'G' && key != 'A' && key != kEnter);
  if (key == kEnter) {
    io.NewLine();
    return 'C';
  }
  io.WriteLine(kBlack, kWhite, false, std::string(1, key));
  return key;
}

}  // namespace

void DownloadPacket(Session& session) {
  DoorIo& io = session.io;
  // E asks for this one packet only: whatever happens to it, a later D
  // asks its question again.
  const bool then_logoff = session.flags.download_then_logoff;
  session.flags.download_then_logoff = false;

  io.ClearScreen();
  io.RedrawStatus();
  SavePacketPointers(session);
  if (session.conf_setup_pending) {
    RemindConferenceSelection(session);
    return;
  }

  session.packet.download_in_progress = true;
  const MessageScanResult scan = RunMessageScan(session);
  if (scan.aborted) {
    session.packet.download_in_progress = false;
    return;
  }
  if (scan.exported > 0) session.packet.highest_read = scan.last_exported;
  DeleteOldPacket(session);
  io.NewLine();
  if (scan.exported == 0) {
    session.packet.download_in_progress = false;
    io.WriteLine(kBlack, kLightGreen, false,
                 "No mail today " + ProperCase(io.Caller().caller_first_name) + "... ");
    WaitForEnter(session);
    return;
  }

  const char choice = then_logoff ? 'G' : AskChoice(session);
  session.menu_command = choice;
  if (choice == 'A') {
    io.WriteText(kBlack, kYellow, false, "Please wait...");
    session.packet.transfer_result = 1;
    RemoveWorkDir(session, false);
    AbandonPacket(session);
    return;
  }
  session.flags.logoff_after_transfer = choice == 'G' ? 'Y' : 'N';

  AssemblePacket(session);
  CompressPacket(session);
  // A packet that could not be made is abandoned in a local call too: there
  // is nothing to move.
  if (session.packet.transfer_result != 0) {
    EndAbandonedDownload(session);
    return;
  }
  if (io.Local()) {
    EndLocalDownload(session, scan.exported);
    return;
  }
  TransferFront(session, TransferDirection::kDownload);
  if (session.packet.transfer_result != 0 || session.menu_command == 'A') {
    EndAbandonedDownload(session);
    return;
  }
  EndDeliveredDownload(session, scan.exported);
}

}  // namespace ostrel

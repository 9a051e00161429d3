// The command menu pass, its dispatch and its log-off commands.
#include "door/session/menu.hpp"

#include "door/export/download.hpp"
#include "door/export/file_lists.hpp"
#include "door/export/new_mail.hpp"
#include "door/reply/reply_packet.hpp"
#include "door/session/caller_record.hpp"
#include "door/session/conf_select.hpp"
#include "door/session/options.hpp"
#include "door/session/page_chat.hpp"
#include "door/session/pointer_tools.hpp"
#include "door/session/session_end.hpp"
#include "formats/product.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// Runs one menu pass: the menu screen, reading keys until the menu accepts one, then dispatching
// that key to its command. The conference, reminder, log-off and hang-up commands are defined
// here; the other commands come from the door's other modules. The menu key is stored in
// menu_command before dispatch, while commands that ask their own questions read keys without
// touching it.
constexpr char kEnter = 13;
constexpr std::int64_t kGoodbyePauseMs = 500;

void ShowMenu(Session& session) {
  DoorIo& io = session.io;
  ClearScreenMarked(session);
  io.NewLine();
  io.ShowTextFile(MakeAttribute(kLightGrey), 0, kYellow, "OSTMENU", session.text_path);
  io.NewLine();
  io.WriteText(kBlack, kYellow, false, "(");
  io.WriteText(kBlack, kLightRed, false, std::to_string(io.MinutesLeft()) + " min. left");
  io.WriteText(kBlack, kYellow, false, ") Ostrel Command? ");
}

}  // namespace

bool IsMenuKey(char key) {
  // Key 0 is refused explicitly, so a null key is never taken as a stop key.
  return key == kEnter || (key != 0 && kMenuStopKeys.find(key) != std::string_view::npos);
}

void RunMenuPass(Session& session) {
  DoorIo& io = session.io;
  ShowMenu(session);
  char key = 0;
  // Keys outside the menu's set are read and dropped without an echo; Enter is taken but never
  // echoed.
  do {
    key = io.ReadKey().Upper();
  } while (!IsMenuKey(key));
  session.menu_command = key;
  if (key != kEnter) io.WriteText(kBlack, kWhite, false, std::string(1, key));
  io.NewLine();
  DispatchMenuCommand(session, key);
}

void DispatchMenuCommand(Session& session, char key) {
  const DoorConfig& config = session.config;
  // In the order the menu has always tested its keys.
  switch (key) {
    case 'A':
      ToggleAnsi(session);
      break;
    case '1':
      ToggleBulletins(session);
      break;
    case 'C':
      RunConferenceCommand(session);
      break;
    case 'D':
      // The kit counts inactivity inside each wait for a key only, so the
      // packet work never runs into the inactivity limit.
      DownloadPacket(session);
      break;
    case 'H':
      ShowHelp(session);
      break;
    case 'U':
      UploadReply(session);
      break;
    case 'P':
      if (config.EnablePage()) PageSysop(session);
      break;
    case 'L':
      if (config.EnableListMsgs()) ListNewMail(session);
      break;
    case 'N':
      if (config.EnableListFiles()) ScanNewFiles(session);
      break;
    case 'S':
      if (config.EnableSysInfo()) ShowSystemStats(session);
      break;
    case 'T':
      ChooseProtocol(session);
      break;
    case 'F':
      if (config.EnableFiles()) RunFileAreasMenu(session);
      break;
    case 'G':
      // LogOff does not return, so the E case below is reached by key E only.
      LogOff(session);
    case 'E':
      // A caller who still has conferences to set up gets the reminder and no download.
      if (RemindConferenceSetup(session)) break;
      session.flags.download_then_logoff = true;
      DownloadPacket(session);
      break;
    case '2':
      ToggleNewFileScan(session);
      break;
    case '3':
      ChoosePacker(session);
      break;
    case 'M':
      SetAllPointers(session);
      break;
    case 'R':
      RestorePointers(session);
      break;
    default:
      // Q ends the loop; Enter shows the menu again.
      break;
  }
}

void RunConferenceCommand(Session& session) {
  DoorIo& io = session.io;
  io.ClearStopKeys();
  // Only a caller without ANSI gets the offer; if it turns ANSI on, the list that follows is
  // redrawn in place.
  if (!io.Ansi()) OfferAnsi(session);
  ClearScreenMarked(session);
  RunConferenceSelection(session);
  io.SetStopKeys(kMenuStopKeys, true);
}

bool RemindConferenceSetup(Session& session) {
  if (!session.conf_setup_pending) return false;
  DoorIo& io = session.io;
  ClearScreenMarked(session);
  io.WriteLine(kBlack, kWhite, false,
               ProperCase(io.Caller().caller_first_name) +
                   ", you must configure your conference selections");
  io.WriteText(kBlack, kWhite, false, "before attempting a packet download.");
  io.NewLine();
  WaitForEnter(session);
  return true;
}

void LogOff(Session& session) {
  ShowGoodbyeBox(session);
  session.io.ShowTextFile(MakeAttribute(kLightGrey), 0, kYellow, "Goodbye", session.text_path);
  // A pause of half a second after the goodbye screen, before the log-off.
  session.clock.Sleep(kGoodbyePauseMs);
  OrderlyLogoff(session);
}

void HangUpOnCaller(Session& session) {
  // A local call has no line to drop, so nothing is done, not even the message.
  if (session.io.Local()) return;
  session.io.WriteLocal(kBlack, kWhite, false, "Hanging up on the User...");
  // The work directory is removed before DTR drops, while the door still runs.
  RemoveWorkDir(session, true);
  DropDtr(session, session.io.Port());
}

}  // namespace ostrel

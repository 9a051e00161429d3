// The command menu pass and its log-off commands.
#include "door/session/menu.hpp"

#include "door/session/session_end.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

constexpr char kEnter = 13;
constexpr std::int64_t kGoodbyePauseMs = 500;

void ShowMenu(Session& session) {
  DoorIo& io = session.io;
  io.ClearScreen();
  io.NewLine();
  io.ShowTextFile(MakeAttribute(kLightGrey), 0, kYellow, "OSTMENU", session.text_path);
  io.NewLine();
  io.WriteText(kBlack, kYellow, false, "(");
  io.WriteText(kBlack, kLightRed, false, std::to_string(io.MinutesLeft()) + " min. left");
  io.WriteText(kBlack, kYellow, false, ") Ostrel Command? ");
}

}  // namespace

bool IsMenuKey(char key) {
  return key == kEnter || (key != 0 && kMenuStopKeys.find(key) != std::string_view::npos);
}

void RunMenuPass(Session& session) {
  DoorIo& io = session.io;
  ShowMenu(session);
  char key = 0;
  do {
    key = io.ReadKey().Upper();
  } while (!IsMenuKey(key));
  session.menu_command = key;
  if (key != kEnter) io.WriteText(kBlack, kWhite, false, std::string(1, key));
  io.NewLine();

  switch (key) {
    case 'G':
      LogOff(session);
    default:
      // Q ends the loop; the other commands belong to parts still to come.
      break;
  }
}

void LogOff(Session& session) {
  ShowGoodbyeBox(session);
  session.io.ShowTextFile(MakeAttribute(kLightGrey), 0, kYellow, "Goodbye", session.text_path);
  session.clock.Sleep(kGoodbyePauseMs);
  OrderlyLogoff(session);
}

void HangUpOnCaller(Session& session) {
  if (session.io.Local()) return;
  session.io.WriteLocal(kBlack, kWhite, false, "Hanging up on the User...");
  RemoveWorkDir(session, true);
  DropDtr(session, session.io.Port());
}

}  // namespace ostrel

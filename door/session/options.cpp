// The caller's option commands of the menu, the help screen and the ANSI
// offer.
#include "door/session/options.hpp"

#include <array>

#include "door/session/caller_record.hpp"
#include "door/session/page_chat.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// Carries out the caller's option commands: the ANSI, bulletin and new-file toggles, the packer
// and protocol choices, the help screen and the ANSI offer. Each command that changes the caller's
// record writes it back through SaveCallerRecord before returning. Answer keys are read through
// the kit, upper-cased where letters matter, and echoed with a line end.
constexpr char kEnter = 13;
constexpr int kPackerMethods = 3;
constexpr int kProtocolSlots = 10;

// A toggle's report: "<what> is now toggled " and ON or OFF.
void ReportToggle(Session& session, std::string_view what, bool on) {
  DoorIo& io = session.io;
  io.WriteText(kBlack, kWhite, false, what);
  if (on) {
    io.WriteLine(kBlack, kLightGreen, false, "ON");
  } else {
    io.WriteLine(kBlack, kLightRed, false, "OFF");
  }
}

// The key typed, upper-cased; only for keys of the caller's answers.
char ReadUpperKey(Session& session) { return session.io.ReadKey().Upper(); }

void EchoKey(Session& session, char key) {
  session.io.WriteLine(kBlack, kWhite, false, std::string(1, key));
}

}  // namespace

void SaveCallerRecord(Session& session) {
  // The caller's record is rewritten at its index in the user file, with every field as the
  // session holds it.
  DoorUserFile(session.user_file_path).Rewrite(session.user_index, session.user);
}

void ToggleAnsi(Session& session) {
  DoorIo& io = session.io;
  if (io.Ansi()) {
    // The empty write in light grey goes out while ANSI is still on, before ANSI is switched off.
    io.WriteText(kBlack, kLightGrey, false, "");
    io.SetAnsi(false);
  } else {
    io.SetAnsi(true);
  }
}

void ToggleBulletins(Session& session) {
  session.io.NewLine();
  // The flag is flipped first, so the report shows the new state; the record is then saved and the
  // caller presses Enter.
  session.user.SetIncludeBulletins(!session.user.IncludeBulletins());
  ReportToggle(session, "Bulletins are now toggled ", session.user.IncludeBulletins());
  SaveCallerRecord(session);
  WaitForEnter(session);
}

void ToggleNewFileScan(Session& session) {
  session.io.NewLine();
  session.user.SetIncludeNewFiles(!session.user.IncludeNewFiles());
  ReportToggle(session, "New File Scan is now toggled ", session.user.IncludeNewFiles());
  SaveCallerRecord(session);
  WaitForEnter(session);
}

void ChoosePacker(Session& session) {
  DoorIo& io = session.io;
  ClearScreenMarked(session);
  int highest = 1;
  for (int method = 1; method <= kPackerMethods; ++method) {
    const std::string name = session.config.Packer(method).Name();
    // Method 1 is always listed, even with an empty name; a later method with no name is left out.
    if (method > 1 && name.empty()) continue;
    io.WriteText(kBlack, kWhite, false, std::to_string(method));
    io.WriteText(kBlack, kLightGreen, false, ") ");
    io.WriteLine(kBlack, kYellow, false, name);
    highest = method;
  }
  io.NewLine();
  io.WriteText(kBlack, kLightGreen, false, "Choose a Packing Method: ");
  char key = 0;
  do {
    key = ReadUpperKey(session);
  } while (key < '1' || key > '0' + highest);
  EchoKey(session, key);
  session.user.SetPacker(key);
  SaveCallerRecord(session);
}

std::string ProtocolName(const DoorConfig& config, std::string_view code) {
  if (code == "IX") return "Xmodem";
  if (code == "IXK") return "Xmodem-1K";
  if (code == "IXG") return "Xmodem-1K-G";
  if (code == "IY") return "Ymodem";
  if (code == "IYG") return "Ymodem-G";
  if (code == "IZ") return "Zmodem";
  // E1 to E4 take the name of the external protocol with that digit; any other unknown code gets
  // an empty name.
  if (code.size() == 2 && code[0] == 'E' && code[1] >= '1' && code[1] <= '4') {
    return config.ExtProtocol(code[1] - '0').Name();
  }
  return {};
}

void ChooseProtocol(Session& session) {
  DoorIo& io = session.io;
  const std::vector<std::string>& offered = session.offered_protocols;
  const auto slot_code = [&](int slot) -> std::string {
    // A slot beyond the offered list counts as empty.
    return slot >= 0 && static_cast<std::size_t>(slot) < offered.size()
               ? offered[static_cast<std::size_t>(slot)]
               : std::string();
  };

  ClearScreenMarked(session);
  io.WriteText(kBlack, kLightCyan, false, "Protocol currently set to ");
  const char current = session.user.Protocol();
  // A stored protocol that is not a digit is treated as slot 0.
  const int current_slot = current >= '0' && current <= '9' ? current - '0' : 0;
  // The current protocol is named only when its slot is offered; otherwise the line stays open
  // after "Protocol currently set to ".
  if (const std::string code = slot_code(current_slot); !code.empty()) {
    io.WriteLine(kBlack, kLightGreen, false, ProtocolName(session.config, code));
  }
  io.NewLine();
  // Slots 0 to 9 are listed under their own numbers and empty ones are skipped, so a gap keeps its
  // number.
  for (int slot = 0; slot < kProtocolSlots; ++slot) {
    const std::string code = slot_code(slot);
    if (code.empty()) continue;
    io.WriteText(kBlack, kWhite, false, std::to_string(slot));
    io.WriteText(kBlack, kLightBlue, false, ") ");
    io.WriteLine(kBlack, kYellow, false, ProtocolName(session.config, code));
  }
  io.NewLine();
  io.WriteText(kBlack, kLightGreen, false, "Choose a protocol (Enter for no change): ");
  char key = 0;
  do {
    // The raw character is compared, since only Enter and digits matter.
    key = static_cast<char>(io.ReadKey().Ascii());
  } while (key != kEnter && (key < '0' || key > '9'));
  if (key == kEnter) return;
  // Any digit is taken, also one whose slot is empty: the transfer then
  // refuses it and names the problem.
  EchoKey(session, key);
  session.user.SetProtocol(key);
  SaveCallerRecord(session);
}

void ShowHelp(Session& session) {
  session.io.ShowTextFile(MakeAttribute(kWhite), 2, kWhite, "OSTREL.HLP", session.text_path);
}

void OfferAnsi(Session& session) {
  DoorIo& io = session.io;
  ClearScreenMarked(session);
  io.NewLine();
  io.NewLine();
  io.WriteText(kBlack, kWhite, false, "Conference Selection is MUCH faster when ANSI is enabled!");
  // The caller has no ANSI: the two cursor moves alone go out as ANSI, so
  // that a terminal that understands them shows the words in the corner.
  const bool ansi = io.Ansi();
  // ANSI is on just around each cursor move and then set back to the caller's setting, so only the
  // moves go out as ANSI.
  io.SetAnsi(true);
  io.MoveCursor(1, 1);
  io.SetAnsi(ansi);
  io.WriteText(kBlack, kYellow, true, "Upper Left");
  io.SetAnsi(true);
  io.MoveCursor(5, 1);
  io.SetAnsi(ansi);
  io.WriteLine(kBlack, kLightGrey, false,
               "If the words \"Upper Left\" appear in the upper left corner of your screen");
  io.WriteText(kBlack, kLightGrey, false, "and they are flashing, then you are ANSI capable.");
  io.NewLine();
  io.WriteText(kBlack, kYellow, false, "Are you ANSI capable and wish to enable ANSI now (Y/n)? ");
  // The answer stays here: it is not a menu command.
  const char answer = ReadUpperKey(session);
  // Any answer but N, Enter included, turns ANSI on, in line with the capital Y in the prompt.
  if (answer != 'N') io.SetAnsi(true);
}

}  // namespace ostrel

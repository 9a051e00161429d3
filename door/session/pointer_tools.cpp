// The last-read pointer tools: set all (M) and restore (R).
#include "door/session/pointer_tools.hpp"

#include "door/session/caller_record.hpp"
#include "door/session/page_chat.hpp"
#include "platform/record_file.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// Five characters are enough for any pointer up to 65535; ReadLine stops the caller there.
constexpr int kPointerEntryLength = 5;

// "Are you SURE you want to do this (y/N)? " and the answer: true for Y.
bool ConfirmedSure(Session& session) {
  // Any key but Y or y counts as no, Enter included, so the default is to do nothing.
  DoorIo& io = session.io;
  io.WriteText(kBlack, kWhite, false, "Are you ");
  io.WriteText(kBlack, kLightRed, false, "SURE ");
  io.WriteText(kBlack, kWhite, false, "you want to do this (y/N)? ");
  // Kept here, apart from the menu command.
  return io.ReadKey().Upper() == 'Y';
}

void ShowNumber(Session& session, std::string_view label, std::uint16_t value) {
  session.io.WriteText(kBlack, kWhite, false, label);
  session.io.WriteLine(kBlack, kLightGreen, false, std::to_string(value));
}

// The record goes at the user record number held in EXITINFO.BBS, so EXITINFO must be loaded
// before either tool runs.
void SaveLastRead(Session& session) {
  session.message_base->WriteLastRead(session.exit_info.UserRecord(), session.last_read);
}

}  // namespace

// Worked example: " 120 " trims to "120" and gives 120; "12a" gives 0; "70000" passes 0xFFFF at
// its fifth digit and gives 0.
std::uint16_t ParsePointerEntry(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return 0;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // The check runs after every digit, so a long string of digits cannot overflow the 32-bit sum
    // before it is rejected.
    if (value > 0xFFFF) return 0;
  }
  return static_cast<std::uint16_t>(value);
}

// The file is opened with records of ExitInfo::kSize bytes, and the whole record is written over
// record 0.
void SaveExitInfo(Session& session) {
  RecordFile file;
  file.Open(session.paths.Resolve(session.config.ExitInfoPath() + "EXITINFO.BBS"), ExitInfo::kSize,
            OpenMode::kReadWrite);
  file.Seek(0);
  file.Write(session.exit_info.span());
}

void SetAllPointers(Session& session) {
  DoorIo& io = session.io;
  ClearScreenMarked(session);
  const MsgInfoRecord info = session.message_base->ReadInfo();
  ShowNumber(session, " Low Message Number: ", info.LowMsg());
  ShowNumber(session, "High Message Number: ", info.HighMsg());
  ShowNumber(session, "    Active Messages: ", info.TotalMsgs());
  io.NewLine();
  io.WriteText(kBlack, kYellow, false, "Input New Pointer [");
  io.WriteText(kBlack, kLightRed, false, "Enter");
  io.WriteText(kBlack, kYellow, false, "] for no change: ");
  const std::string entry = io.ReadLine(kPointerEntryLength, false);
  // An empty entry returns before the warning, so nothing is asked and nothing is written.
  if (entry.empty()) return;
  // Bad input becomes 0, and 0 is still offered for confirmation and stored like any typed number.
  const std::uint16_t pointer = ParsePointerEntry(entry);

  io.WriteLine(kBlack, kYellow, false,
               "This will reset ALL of your Last Read Pointers to this value.");
  if (!ConfirmedSure(session)) return;

  // Boards are counted from 1, and every board up to kHudsonBoards gets the same pointer.
  for (int board = 1; board <= kHudsonBoards; ++board) session.last_read.SetLastRead(board, pointer);
  session.exit_info.SetHighMsgRead(pointer);
  session.exit_info.SetReadThroughMsg(pointer);
  SaveExitInfo(session);
  SaveLastRead(session);
}

void RestorePointers(Session& session) {
  DoorIo& io = session.io;
  ClearScreenMarked(session);
  io.WriteLine(kBlack, kYellow, false,
               "This will reset ALL of your Last Read Pointers to what they were before");
  io.WriteText(kBlack, kYellow, false, "your last mail packet download.");
  io.NewLine();
  if (!ConfirmedSure(session)) return;

  // The saved pointers are indexed from 0, so board 1 reads index 0.
  const auto saved = session.user.SavedPointers();
  for (int board = 1; board <= kHudsonBoards; ++board) {
    session.last_read.SetLastRead(board, saved[static_cast<std::size_t>(board - 1)]);
  }
  // Only LASTREAD.BBS is written here; EXITINFO.BBS keeps its highest-read values, unlike in
  // SetAllPointers.
  SaveLastRead(session);
  io.NewLine();
  io.WriteText(kBlack, kLightCyan, false, "Old Pointers Restored...");
  WaitForEnter(session);
}

}  // namespace ostrel

// Finding or creating the caller's door record, and the status lines.
#include "door/session/caller_record.hpp"

#include "door/session/session_end.hpp"
#include "door/session/status_lines.hpp"
#include "formats/product.hpp"
#include "platform/record_file.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// Leaves the error line on screen for two seconds before the call ends.
constexpr std::int64_t kOpenFailurePauseMs = 2000;
constexpr std::uint8_t kEnterKey = 13;

}  // namespace

// Any key other than Enter (ASCII 13) is read and thrown away without being echoed, so the prompt
// stays as written.
void WaitForEnter(Session& session) {
  session.io.WriteText(kBlack, kLightGrey, false, "<Press Enter>");
  while (session.io.ReadKey().Ascii() != kEnterKey) {
  }
}

void FindOrCreateCallerRecord(Session& session) {
  const DoorUserFile file(session.user_file_path);
  {
    // The probe lives in its own block, so the file is closed again before the lookup and the
    // later append open it.
    RecordFile probe;
    if (probe.TryOpen(file.Path(), DoorUser::kSize, OpenMode::kReadWrite) != 0) {
      session.io.WriteLine(kBlack, kLightRed, false, "\aError opening OSUSER.DAT!");
      session.clock.Sleep(kOpenFailurePauseMs);
      // Every later part needs the record; without the file there is none
      // to give, so the call ends here rather than run on a record that
      // could never be saved.
      EndWithError(session);
    }
  }

  std::optional<FoundDoorUser> found;
  // A failed search is a run-time error carrying its code; "not found" is no error and leaves
  // `found` empty.
  if (std::uint16_t err = file.TryFindByName(session.caller_name, found); err != 0) {
    throw RunTimeError(err);
  }
  if (found) {
    session.user = found->user;
    session.user_index = found->record;
    // The caller's access is taken once, and the same value serves every board the start-of-call
    // rules ask about through the lambda.
    const CallerAccess access = session.Access();
    ApplyStartOfCallRules(session.user, session.config, [&](int board) {
      return CheckBoardAccess(session.boards, board, access).MayRead;
    });
    return;
  }

  // Both flags stay set for the rest of the call: Configure uses `new_door_user` to raise
  // pointers, and any conference answer clears `conf_setup_pending`.
  session.new_door_user = true;
  session.conf_setup_pending = true;
  session.user = NewDoorUser(session.caller_name, session.config);
  // Append gives the record number before the pointers exist, so the record is written a second
  // time below at that number, with pointers[b - 1] holding board b's last-read value.
  session.user_index = file.Append(session.user);
  std::array<std::uint16_t, kMaxBoards> pointers{};
  for (int b = 1; b <= kMaxBoards; ++b) {
    pointers[static_cast<std::size_t>(b - 1)] = session.last_read.LastRead(b);
  }
  session.user.SetSavedPointers(pointers);
  file.Rewrite(session.user_index, session.user);
  GreetNewCaller(session);
}

void GreetNewCaller(Session& session) {
  DoorIo& io = session.io;
  // When OSNEWUSR exists it replaces the door's lines entirely, including the wait for Enter.
  if (session.TextScreenExists("OSNEWUSR")) {
    io.ShowTextFile(MakeAttribute(kLightGrey), 2, kYellow, "OSNEWUSR", session.text_path);
    return;
  }
  io.NewLine();
  io.WriteText(kBlack, kWhite, false, "Welcome to Ostrel, ");
  io.WriteText(kBlack, kLightRed, false, ProperCase(io.Caller().caller_first_name));
  io.WriteLine(kBlack, kWhite, false, "!");
  io.WriteText(kBlack, kLightCyan, false, "Be sure and select the ");
  io.WriteText(kBlack, kLightGreen, false, "[");
  io.WriteText(kBlack, kWhite, false, "C");
  io.WriteText(kBlack, kLightGreen, false, "]");
  io.WriteText(kBlack, kYellow, false, "onference Select");
  io.WriteLine(kBlack, kLightCyan, false, " option before Downloading mail!");
  WaitForEnter(session);
}

void ShowCallerStatusLines(Session& session) {
  const DropFileInfo& caller = session.io.Caller();
  const StatusLines lines = ComposeStatusLines({.caller_name = caller.full_name,
                                                .location = caller.location,
                                                .security = caller.security_level,
                                                .baud = session.exit_info.BaudRate(),
                                                .last_qwk_day = session.user.LastQwkDate(),
                                                .calls = session.exit_info.Calls()});
  session.io.SetStatusLines(lines.line1, lines.line2);
  session.io.RedrawStatus();
}

}  // namespace ostrel

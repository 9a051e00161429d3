// The end-of-session handler and the orderly end of a call.
#include "door/session/session_end.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "door/export/message_export.hpp"
#include "door/session/end_texts.hpp"
#include "door/session/page_chat.hpp"
#include "door/session/work_dir.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// Pause in RunEndHandler after the end code's console lines, taken only for codes 1..7.
constexpr std::int64_t kHandlerPauseMs = 1000;
// How long DTR stays low, passed to the caller line's own DropDtr.
constexpr std::int64_t kDtrLowMs = 2000;
// Sleep after each countdown dot; it is skipped when a stop key is already waiting, so a key press
// cuts the wait short.
constexpr std::int64_t kCountdownDotMs = 900;
// Number of dots, and so of chances to catch a stop key, before LogoffCountdown gives up and
// returns false.
constexpr int kCountdownDots = 10;

// A call that ends while a packet is being made or sent: the caller never
// got it, so the messages marked received for it are unmarked again. The
// advanced pointers were never written to LASTREAD.BBS.
void TakeBackUndeliveredMarks(Session& session) {
  // Only a call that ended mid-download has marks to take back; the flag is cleared before
  // ClearReceivedMarks, so a later call finds nothing to do even if the clearing throws.
  if (!session.packet.download_in_progress) return;
  session.packet.download_in_progress = false;
  ClearReceivedMarks(session);
}

}  // namespace

// Declared [[noreturn]], so io.EndCall must not return here; the reason given is what
// RunEndHandler later sees as RunEnd::reason.
void EndSession(Session& session, TermReason reason) { session.io.EndCall(reason); }

void EndWithCleanup(Session& session) {
  // The work directory goes first because nothing after EndSession runs in this function.
  RemoveWorkDir(session, true);
  EndSession(session, TermReason::kNormal);
}

void EndWithError(Session& session) {
  // Shown to the caller before cleanup; RunEndHandler writes the same line itself for codes 4..7
  // rather than calling this function.
  session.io.WriteLine(kBlack, kLightRed, false,
                       "An ERROR has occurred. Please report it to the SysOp.");
  RemoveWorkDir(session, true);
  EndSession(session, TermReason::kNormal);
}

void RemoveWorkDir(Session& session, bool announce) {
  RemoveWorkDir(session.paths, session.work_dir, announce, session.console, session.clock);
}

bool LogoffCountdown(Session& session) {
  DoorIo& io = session.io;
  // Only H and A are stop keys during the countdown, so StopKeyArrived reacts to nothing else; the
  // menu's set is put back only when the caller aborts.
  io.ClearStopKeys();
  io.SetStopKeys("AH", true);
  io.WriteText(kBlack, kYellow, false, "Logging you off in ");
  io.WriteText(kBlack, kLightRed, false, "10");
  io.WriteText(kBlack, kYellow, false, " seconds - ");
  io.WriteText(kBlack, kWhite, false, "(");
  io.WriteText(kBlack, kLightCyan, false, "H");
  io.WriteText(kBlack, kWhite, false, ")");
  io.WriteText(kBlack, kLightGreen, false, "angup now, ");
  io.WriteText(kBlack, kWhite, false, "(");
  io.WriteText(kBlack, kLightCyan, false, "A");
  io.WriteText(kBlack, kWhite, false, ")");
  io.WriteText(kBlack, kLightGreen, false, "bort Logoff");
  for (int dot = 0; dot < kCountdownDots; ++dot) {
    // A key is checked before each dot. H returns false with the stop keys left cleared, so the
    // log-off goes ahead at once. Any other stop key restores the menu keys, cancels a pending
    // download-then-logoff and returns true.
    if (io.StopKeyArrived()) {
      const char key = io.ReadKey().Upper();
      io.ClearStopKeys();
      io.NewLine();
      if (key == 'H') return false;
      io.SetStopKeys(kMenuStopKeys, true);
      session.flags.download_then_logoff = false;
      return true;
    }
    io.WriteText(kBlack, kLightRed, false, ".");
    // Sleeping only when no key waits lets a key pressed while the dot is written be handled on
    // the next pass without a full pause.
    if (!io.StopKeyArrived()) session.clock.Sleep(kCountdownDotMs);
  }
  // All dots printed with no key pressed gives the same result as H: the log-off proceeds.
  return false;
}

void ShowGoodbyeBox(Session& session) {
  DoorIo& io = session.io;
  // The 24-blank indent sets the box apart from the margin. Each row is 33 characters wide: a
  // corner, the 31-character bar and a corner, or a side, 31 characters of text and a side.
  const std::string indent(24, ' ');
  const std::string bar(31, static_cast<char>(205));
  ClearScreenMarked(session);
  for (int i = 0; i < 3; ++i) io.NewLine();
  io.WriteText(kBlack, kBlack, false, indent);
  io.WriteLine(kBlue, kDarkGrey, false,
               std::string(1, static_cast<char>(201)) + bar + static_cast<char>(187));
  io.WriteText(kBlack, kBlack, false, indent);
  io.WriteText(kBlue, kDarkGrey, false, std::string(1, static_cast<char>(186)));
  io.WriteText(kBlue, kYellow, false, "  Thank you for using Ostrel!  ");
  io.WriteLine(kBlue, kDarkGrey, false, std::string(1, static_cast<char>(186)));
  io.WriteText(kBlack, kBlack, false, indent);
  io.WriteLine(kBlue, kDarkGrey, false,
               std::string(1, static_cast<char>(200)) + bar + static_cast<char>(188));
  io.WriteLine(kBlack, kLightGrey, false, " ");
  for (int i = 0; i < 4; ++i) io.NewLine();
}

void WriteLogoffLine(Session& session) {
  const std::string host = session.paths.Resolve(session.system_log);
  const std::string line =
      LogoffLine(session.clock.Now(), session.config_ra.ShortLogStyle()) + "\r\n";
  // Appending only: the board's log is never created or cut by the door.
  const int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  // There is no O_CREAT, so a missing log fails here and becomes a run-time error carrying the DOS
  // equivalent of errno.
  if (fd < 0) throw RunTimeError(ErrnoToDos(errno));
  const ssize_t n = ::write(fd, line.data(), line.size());
  // errno is saved before close, which may overwrite it.
  const int write_errno = errno;
  ::close(fd);
  if (n < 0) throw RunTimeError(ErrnoToDos(write_errno));
  // A short write leaves part of the line in the log and is reported as a disk write error.
  if (static_cast<std::size_t>(n) != line.size()) throw RunTimeError(kIoDiskWrite);
}

void DropDtr(Session& session, int port) {
  session.console.WriteLine("Dropping DTR on COM" + std::to_string(port));
  // A call with no caller line gets only the console message.
  if (Line* line = session.io.CallerLine()) line->DropDtr(kDtrLowMs);
}

void OrderlyLogoff(Session& session) {
  // In a remote call the log line comes first. If it throws, the work directory and DTR steps are
  // skipped and the run-time error propagates.
  if (!session.io.Local()) {
    WriteLogoffLine(session);
    RemoveWorkDir(session, true);
    DropDtr(session, session.io.Port());
  } else {
    RemoveWorkDir(session, true);
  }
  EndSession(session, TermReason::kNormal);
}

int ReportRunTimeError(Session& session, const RunTimeError& error) {
  const std::vector<std::string> lines =
      RunTimeErrorReport(session.clock.Now(), error.Number(), error.Segment(), error.Offset());
  for (const std::string& line : lines) session.console.WriteLine(line);
  // A failure while writing the report is not reported again.
  (void)AppendErrorReport(kErrorLogName, lines);
  // The failure number doubles as the program's exit code.
  return error.Number();
}

int RunEndHandler(Session& session, const RunEnd& end) {
  // A pending run-time error takes precedence over the reason. Marks are taken back, the report is
  // written and the work directory is left in place.
  if (end.error) {
    // The report is what matters here; a second failure is not reported.
    try {
      TakeBackUndeliveredMarks(session);
    } catch (const RunTimeError&) {
    } catch (const SessionEnd&) {
    }
    return ReportRunTimeError(session, *end.error);
  }
  // The end code is the numeric value of TermReason. Codes outside 1..7 print their lines and
  // return 0 with no pause and no cleanup.
  const int code = static_cast<int>(end.reason);
  try {
    TakeBackUndeliveredMarks(session);
    for (const std::string& line : TermReasonLines(code)) session.console.WriteLine(line);
    if (code < 1 || code > 7) return 0;
    session.clock.Sleep(kHandlerPauseMs);
    // EndWithCleanup (1..3) and EndWithError (4..7), without a second
    // EndSession: the end that follows them here is this one.
    if (code >= 4) {
      session.io.WriteLine(kBlack, kLightRed, false,
                           "An ERROR has occurred. Please report it to the SysOp.");
    }
    // Both ranges remove the work directory with the announcement, as EndWithCleanup and
    // EndWithError do.
    RemoveWorkDir(session, true);
    return 0;
  } catch (const RunTimeError& error) {
    // An error raised inside the handler itself, for example by RemoveWorkDir or
    // ClearReceivedMarks, becomes the exit code through the same report.
    return ReportRunTimeError(session, error);
  } catch (const SessionEnd&) {
    // The kit is ending already; a second end changes nothing.
    return 0;
  }
}

}  // namespace ostrel

// The door kit: everything the door says to the caller and reads from the
// caller goes through one DoorIo, which also shows it on the sysop's local
// screen, reads the board's drop files, keeps the two status lines, runs the
// sysop's hot keys and watches carrier, the time limit and inactivity.
//
// Two ends, one stream:
//   - the caller's line (a `Line`, opened by port from OSTREL_COMn) gets
//     the bytes an ANSI or plain terminal expects (colours as ANSI codes only
//     for an ANSI caller, CP437 text unchanged);
//   - the local `TextScreen` gets the same text in the same colours, and the
//     `LocalConsole` draws it on the program's terminal when there is one.
// In a local logon (COM0) there is no line: the keyboard and the screen are
// the terminal. In a remote call the sysop's keys are read as well.
//
// The watch. Inside every wait for a key and every output the kit checks:
//   1 carrier lost (remote only): the line reports the caller gone;
//   2 time limit: minutes left are counted down once per clock minute (each
//     time the clock's minute of the day changes); at 0 the call ends;
//   3 inactivity: five minutes without a key while ReadKey waits; a bell goes
//     to both sides one minute before; at the end three bells and a pause of
//     one second;
//   7 output stalled: the line took nothing for its stall time.
// The kit ends the call by throwing `SessionEnd` carrying the `TermReason`.
// The door's main catches it and runs its end-of-session handler once. From
// the first SessionEnd on, the kit is "ending": the watch raises nothing
// more, hot keys are off, and output to a line that is gone is dropped
// quietly, so that the handler can still write its closing lines.
//
// Clocks: every time and pause goes through the `Clock` given; tests use a
// ManualClock and the idle hook to move time while the kit waits.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dorinfo.hpp"
#include "platform/ansi_writer.hpp"
#include "platform/clock.hpp"
#include "platform/dos_path.hpp"
#include "platform/key.hpp"
#include "platform/line.hpp"
#include "platform/local_console.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

// Why the call ends: the code the kit (or the door) hands to the
// end-of-session handler.
enum class TermReason : std::uint8_t {
  kNormal = 0,
  kCarrierLost = 1,
  kTimeLimit = 2,
  kInactivity = 3,
  kExitInfoMissing = 4,
  kDorinfoMissing = 5,
  kDirectoryError = 6,
  kOutputStalled = 7,
};

// The one exception that ends a call. Thrown by the kit's watch, by
// ReadDropFiles and by DoorIo::EndCall; caught by the door's main, which
// runs the end-of-session handler with Reason().
class SessionEnd : public std::exception {
 public:
  explicit SessionEnd(TermReason reason) : reason_(reason) {}
  [[nodiscard]] TermReason Reason() const { return reason_; }
  [[nodiscard]] const char* what() const noexcept override { return "session end"; }

 private:
  TermReason reason_;
};

// A key as the door reads it: the key, and whether the sysop typed it on
// the local keyboard (the chat echoes the two sides in different colours).
// A caller's byte is always a character key: Key::Char(byte), so 13 is
// Enter, 27 Escape, 8 and 127 Backspace.
struct DoorKey {
  Key key;
  bool local = false;

  // The character code, 0 for an extended key (arrows, Alt-letters).
  [[nodiscard]] std::uint8_t Ascii() const { return key.Ascii(); }
  // The character code upper-cased (ASCII letters only).
  [[nodiscard]] char Upper() const;
};

// Opens the caller's line for COM port `port` (1 = COM1). The default is
// OpenPortLine, which follows OSTREL_COMn; tests hand in their own lines.
using LineOpener =
    std::function<OpenedLine(int port, Clock& clock, const LineOptions& options)>;

struct DoorIoOptions {
  // Draw the local screen on the program's terminal (curses) when standard
  // input and output are a terminal that the caller is not using. Off: the
  // screen is kept in memory only (NullConsole).
  bool use_terminal = true;
  // Where local keys come from when there is no terminal console and the
  // caller is not on standard input: bytes of this descriptor, decoded as
  // keys (a pipe or pty lets a test or script type at the local console).
  // -1: no such keyboard.
  int local_input_fd = 0;
  // How long one slice of a wait for a key lasts (real time, ms). The watch
  // runs between slices.
  std::int64_t wait_slice_ms = 100;
  // Called after every slice of a wait in which nothing arrived. Tests move
  // a ManualClock forward here; the program leaves it empty.
  std::function<void()> on_idle;
  // Opens the caller's line; empty = OpenPortLine.
  LineOpener open_line;
  // Stall time of the caller's line.
  std::int64_t stall_ms = kDefaultStallMs;
  // Lines of text per screenful for ShowTextFile's pauses.
  int page_lines = 22;
};

inline constexpr int kStatusLineLength = 78;
inline constexpr int kStatusRow1 = 24;
inline constexpr int kStatusRow2 = 25;
inline constexpr int kMaxSysopHotKeys = 20;
inline constexpr int kInactivityLimitMs = 5 * 60 * 1000;
inline constexpr int kInactivityWarningMs = 4 * 60 * 1000;
// Keys typed ahead that are kept until ReadKey takes them; more are lost.
inline constexpr std::size_t kTypeAheadLimit = 2048;
// Caller output gathered within one call (or one batch) is sent once it
// reaches this size.
inline constexpr std::size_t kOutputBufferBytes = 4096;
// In a batch: output is held at most this long (real time) before the next
// output call or look for a key sends it, and the line and the keyboard are
// looked at for keys at most once in this time.
inline constexpr std::int64_t kBatchHoldMs = 100;
inline constexpr std::int64_t kBatchLookMs = 5;

class DoorIo {
 public:
  explicit DoorIo(Clock& clock, DoorIoOptions options = {});
  ~DoorIo();
  DoorIo(const DoorIo&) = delete;
  DoorIo& operator=(const DoorIo&) = delete;

  // ---- Settings the door makes -------------------------------------------
  // The program's name (capacity 20), for the status lines and the log.
  void SetProgramName(std::string_view name);
  [[nodiscard]] const std::string& ProgramName() const { return program_name_; }
  // RemoteAccess 1.xx multi-node mode. It needs the environment variable RA
  // or QUICK; without either, a warning is written on the local screen and
  // the mode stays off. Returns whether it is on.
  bool SetMultiNode(bool on);
  [[nodiscard]] bool MultiNode() const { return multi_node_; }
  // The diagnostic log: one line per kit event (drop files read, line
  // opened, hot key run, end of the call), appended to `host_path`.
  void EnableDiagnosticLog(const std::string& host_path);
  void Log(std::string_view text);

  // ---- Drop files and the caller's line -----------------------------------
  // Reads DORINFO<node>.DEF and EXITINFO.BBS from directory `dos_dir` (a DOS
  // or host path; names matched in any case). Sets local mode (COM0), port,
  // names, location, security level, minutes left and ANSI from the drop
  // file; in a remote call opens the line of the port (and from then on
  // catches SIGHUP: a hang-up is seen as the carrier lost). Then takes the
  // local terminal (unless the caller's line is on it). Ends the call with
  // kDorinfoMissing when DORINFO1.DEF is missing or unreadable, and with
  // kExitInfoMissing when EXITINFO.BBS is missing or unreadable.
  void ReadDropFiles(std::string_view node, std::string_view dos_dir);
  // Sets the caller without files (tests, and a door that has the values
  // already); opens the line and the terminal as ReadDropFiles does.
  void StartCall(const DropFileInfo& caller);
  [[nodiscard]] const DropFileInfo& Caller() const { return caller_; }
  [[nodiscard]] bool Local() const { return caller_.local; }
  // The COM port, 1 = COM1; 0 for a local logon.
  [[nodiscard]] int Port() const { return caller_.port; }
  // Whether the caller's line could be opened (always true when local): the
  // "FOSSIL present" test.
  [[nodiscard]] bool FossilPresent() const { return caller_.local || line_ != nullptr; }
  // Why the line could not be opened, for the sysop.
  [[nodiscard]] const std::string& LineError() const { return line_error_; }
  // The caller's line, null in a local logon or when it could not be opened.
  [[nodiscard]] Line* CallerLine() { return line_.get(); }

  [[nodiscard]] bool Ansi() const { return writer_.Ansi(); }
  // Changes the caller's ANSI mode (the caller's option).
  void SetAnsi(bool ansi);
  [[nodiscard]] int MinutesLeft() const { return minutes_left_; }
  void SetMinutesLeft(int minutes);

  // ---- Output -------------------------------------------------------------
  // Text to the caller and the local screen in the colour given (foreground
  // 0..15, background 0..7, blink). Nothing is written while output is
  // stopped by a stop key.
  void WriteText(int background, int foreground, bool blink, std::string_view text);
  // The same, then CR LF.
  void WriteLine(int background, int foreground, bool blink, std::string_view text);
  // Local screen only, in the colour given; never stopped, never watched.
  void WriteLocal(int background, int foreground, bool blink, std::string_view text);
  // CR LF in the current colour.
  void NewLine();
  // ESC[2J for an ANSI caller, a form feed otherwise; the local screen's
  // text area is cleared and the cursor put at its top left.
  void ClearScreen();
  // Moves the cursor of an ANSI caller to (row, column), 1-based, with
  // ESC "[" row ";" column "f", and the local cursor with it. Nothing for a
  // caller without ANSI.
  void MoveCursor(int row, int column);
  // The colour of the last output (what ReadLine echoes in).
  [[nodiscard]] std::uint8_t CurrentAttribute() const { return attribute_; }

  // ---- Batched output -------------------------------------------------------
  // A stretch of output that the door produces at full speed (a listing, the
  // progress of a scan). While an OutputBatch lives, the output calls keep
  // the caller's bytes in the output buffer instead of sending each call's
  // bytes at its end, and the local console is drawn when they go rather
  // than after every call. They go when the buffer has grown to
  // kOutputBufferBytes, when they have waited kBatchHoldMs, before every wait
  // for a key (ReadKey, ReadLine, the pauses of a text screen) and when the
  // batch ends: the caller has seen everything before the door waits, in
  // the order written. Inside a batch the look for waiting keys (PollKey, the
  // stop keys during output) reads the line and the keyboard, and the watch
  // looks at the time, at most once in kBatchLookMs (always at the batch's
  // first look). Batches nest; the outermost end sends.
  // A batch is for output and looks only: a step that hands the line or the
  // terminal to someone else, or pauses, ends its batch first.
  class OutputBatch {
   public:
    explicit OutputBatch(DoorIo& io);
    // Sends what was held. When the batch ends by an exception (the end of
    // the call) the bytes stay in the buffer and go, still in order, with
    // the end-of-session handler's own output. Sending may end the call as
    // any output does, so this destructor may throw SessionEnd.
    ~OutputBatch() noexcept(false);
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

   private:
    DoorIo& io_;
    int exceptions_;
  };

  // ---- Input ----------------------------------------------------------------
  // Waits for one key from the caller or the local keyboard. A kept stop
  // key comes first, then keys typed ahead, oldest first. Ends a stopped
  // output. While it waits, the watch runs, and once switched on the sysop's
  // hot keys run their handlers (the key is not returned).
  [[nodiscard]] DoorKey ReadKey();
  // Reads a line of at most `max_length` characters until Enter, echoing
  // each in the current colour (upper-cased when `upper_case`). Backspace
  // takes the last character back (BS, blank, BS); a character beyond the
  // maximum rings the bell instead. Enter writes CR LF and ends the line.
  // Keys that are no characters are ignored.
  [[nodiscard]] std::string ReadLine(int max_length, bool upper_case);
  // Discards the caller's unread input: on the line and typed ahead. Keys
  // the sysop typed are kept.
  void PurgeInput();
  // A key waiting from the caller or the local keyboard, read without
  // waiting: the watch runs once, what has arrived is gathered, and the
  // oldest key (a kept stop key first) is taken; none when nothing waits.
  // Taking a key ends a stopped output as ReadKey does. Hot keys are not
  // run here (they belong to ReadKey's wait): an Alt key comes back as a key.
  [[nodiscard]] std::optional<DoorKey> PollKey();
  // A key from the local keyboard only, read without waiting, after the
  // local screen has been drawn. The caller's line is not touched: a
  // protocol engine owns it meanwhile. For the sysop's keys during a
  // built-in transfer.
  [[nodiscard]] std::optional<Key> PollLocalKey();

  // ---- Stop keys ------------------------------------------------------------
  // A key of `keys` (matched ignoring the case of letters) that arrives
  // while output is going stops it: nothing more is written until the next
  // ReadKey. Kept, the key is what that ReadKey returns; not kept, it is
  // dropped. Other keys that arrive meanwhile wait for ReadKey.
  void SetStopKeys(std::string_view keys, bool keep);
  void ClearStopKeys();
  // The stop keys in force (upper case) and whether they are kept, so that a
  // part that sets them aside for a while (the chat) can put them back.
  [[nodiscard]] const std::string& StopKeys() const { return stop_keys_; }
  [[nodiscard]] bool StopKeysKept() const { return keep_stop_key_; }
  // True once a stop key has arrived (output is stopped) and until the next
  // ReadKey. Also looks at what has arrived just now.
  [[nodiscard]] bool StopKeyArrived();

  // ---- Text files -------------------------------------------------------------
  // Shows a text screen. `dos_path` + `name` + ".ANS" for an ANSI caller
  // when that file exists, else + ".ASC"; a name with an extension is used
  // as it is. An .ANS file goes to the caller as it is and is drawn locally
  // through the ANSI parser; other files are written in `colour` (a text
  // attribute, background * 16 + foreground). A Ctrl-Z ends the text.
  // Pause modes: 0 none; 1 "<Press Enter>" after each screenful; 2 "More?
  // (Y,n) " in `prompt_colour` after each screenful, Enter or any key but N
  // going on, N stopping. A missing file writes "ShowFile Error: missing
  // file: " and the name. Returns false when the file was missing.
  bool ShowTextFile(std::uint8_t colour, int pause_mode, std::uint8_t prompt_colour,
                    std::string_view name, std::string_view dos_path);

  // ---- Status lines ------------------------------------------------------------
  // The two 78-character status lines (longer texts are cut). They are shown
  // on local rows 24 and 25 once switched on, and the door's text scrolls in
  // rows 1 to 23.
  void SetStatusLines(std::string_view line1, std::string_view line2);
  [[nodiscard]] const std::string& StatusLine(int which) const;  // 1 or 2
  void ShowStatusLines(bool on);
  [[nodiscard]] bool StatusLinesShown() const { return status_shown_; }
  // Draws both lines again (white on blue).
  void RedrawStatus();

  // ---- Sysop hot keys --------------------------------------------------------
  // Binds Alt-`letter` on the LOCAL keyboard to `handler` (up to 20
  // bindings; binding a letter again replaces its handler). Returns false
  // when the table is full. Handlers run from inside ReadKey, only once
  // switched on; a handler may write, read keys and end the call.
  bool BindSysopHotKey(char letter, std::function<void()> handler);
  void EnableSysopHotKeys(bool on) { hot_keys_on_ = on; }
  [[nodiscard]] bool SysopHotKeysEnabled() const { return hot_keys_on_; }

  // ---- Ending ------------------------------------------------------------------
  // Marks the kit as ending and throws SessionEnd(reason).
  [[noreturn]] void EndCall(TermReason reason);
  [[nodiscard]] bool Ending() const { return ending_; }
  // The end of the program: the caller's colours are reset, what was
  // written is drained to the caller (never flushed away), the line is
  // closed and the local terminal given back. Afterwards output goes to
  // the local screen model only and ReadKey answers Enter at once. Safe to
  // call more than once; the destructor calls it.
  void Release();

  // ---- The parts underneath ------------------------------------------------
  [[nodiscard]] TextScreen& Screen() { return screen_; }
  [[nodiscard]] LocalConsole& Console() { return *console_; }
  [[nodiscard]] Clock& GetClock() { return clock_; }
  [[nodiscard]] const DosPaths& Paths() const { return paths_; }

 private:
  struct HotKey {
    char letter = 0;
    std::function<void()> handler;
  };

  // Output to both sides in `attribute`: the caller through the writer,
  // the local screen directly; `line_end` (CR LF or nothing) follows the
  // text in the same step.
  void Emit(std::uint8_t attribute, std::string_view text, std::string_view line_end = {});
  // Runs the watch before output; false while output is stopped.
  [[nodiscard]] bool WatchOutput();
  // Moves what the writer has produced into the caller's output buffer,
  // sending the buffer when it has grown large (or, in a batch, old).
  void SendToCaller();
  // Sends the output buffer to the caller in one write, raising the watch's
  // carrier and stall ends. Every public call that writes ends with it
  // (SendOrHold), and every wait and read of keys starts with it, so the
  // buffer is empty whenever the door or a child program has the line. In a
  // batch it also draws the local console, which the calls then leave alone.
  void Flush();
  // The end of a public output call, and a look for keys: the buffer sent
  // (Flush), unless a batch holds it.
  void SendOrHold();
  // The console drawn after an output step, unless a batch holds it.
  void PresentOutput();
  // Whether the watch and the look for keys are due: always outside a
  // batch; in a batch at its first look and then once kBatchLookMs has gone
  // by since the last. A due look in a batch first sends what has been
  // held for kBatchHoldMs.
  [[nodiscard]] bool LookDue();
  // Real time in ms, from a coarse clock that is cheap to read: the batch's
  // rules are about how bytes reach the caller and keys arrive, not about
  // the door's clock.
  [[nodiscard]] static std::int64_t BatchNowMs();
  void SendRaw(std::string_view bytes);
  // Reads what has arrived on both sides (no wait). During output a stop
  // key stops it; other keys wait in the type-ahead.
  void Gather(bool during_output);
  void TakeKey(DoorKey key, bool during_output);
  void ReadLocalInput(int wait_ms, bool during_output);
  // Reads what the local key descriptor has (waiting up to `wait_ms`) into
  // the key parser.
  void PullLocalBytes(int wait_ms);
  [[nodiscard]] bool HaveKey() const;
  // Waits up to `ms` for input on either side.
  void WaitSlice(std::int64_t ms);
  // Ends the call for a line that is lost or stalled (remote, not ending).
  void CheckLine(LineStatus status);
  // The time limit: counts minutes left down on each new clock minute.
  void CheckTime();
  void OpenCaller();
  void OpenConsole(bool line_on_stdio);
  void Present();
  // Runs the hot key's handler when `key` is a bound local Alt key and hot
  // keys are on.
  bool RunHotKey(const DoorKey& key);
  // A bell to both sides, outside the stop-key rule.
  void RingBoth();
  // The pause after a screenful; false when the caller chose to stop.
  bool PageBreak(int pause_mode, std::uint8_t prompt_colour);

  Clock& clock_;
  DoorIoOptions options_;
  DosPaths paths_;
  TextScreen screen_;
  std::unique_ptr<LocalConsole> console_;
  std::unique_ptr<Line> line_;
  std::string line_error_;
  AnsiWriter writer_{false};
  // Caller bytes of the public call (or batch) under way, not yet written
  // to the line.
  std::string outgoing_;
  // Batches open, and in the outermost one: when the oldest byte of
  // `outgoing_` was kept and when keys were last looked for (real time, ms;
  // -1 = not yet).
  int batch_depth_ = 0;
  std::int64_t held_since_ms_ = -1;
  std::int64_t last_look_ms_ = -1;
  std::uint8_t attribute_ = kDefaultAttribute;

  DropFileInfo caller_;
  bool call_started_ = false;
  int minutes_left_ = 0;
  int last_minute_ = -1;  // minute of the day last seen by the time watch
  std::int64_t last_minute_ms_ = 0;  // monotonic time when it was first seen
  // Monotonic time before which the minute cannot have turned, so that the
  // watch need not read the wall clock on every write.
  std::int64_t next_minute_check_ms_ = 0;

  std::string program_name_;
  bool multi_node_ = false;
  std::string log_path_;

  // Input: kept stop key first, then typed-ahead keys.
  std::optional<DoorKey> kept_stop_key_;
  std::vector<DoorKey> typed_ahead_;
  std::string stop_keys_;
  bool keep_stop_key_ = false;
  bool output_stopped_ = false;
  KeyParser local_keys_{KeyParserOptions{HighBytes::kUtf8}};
  bool local_input_open_ = false;

  std::string status_[2];
  bool status_shown_ = false;

  std::vector<HotKey> hot_keys_;
  bool hot_keys_on_ = false;

  bool ending_ = false;
  bool released_ = false;
};

}  // namespace ostrel

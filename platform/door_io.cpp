// The door kit: settings, drop files, the caller's line and the local
// console, output to both sides, status lines and the end of the program.
// Input and the watch are in door_input.cpp, text screens in
// door_text_file.cpp.
#include "platform/door_io.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include <fmt/format.h>

#include "formats/exit_info.hpp"
#include "platform/ascii_case.hpp"

namespace ostrel {

namespace {

// Cuts or pads `text` to exactly `width` characters.
std::string Fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

// Whether the line uses the program's own standard input or output, which
// the local terminal then must leave alone.
bool LineOnStdio(Line& line) {
  if (auto fds = line.Descriptors()) {
    return fds->input == STDIN_FILENO || fds->output == STDOUT_FILENO;
  }
  const std::string name = line.Describe();
  return name == "stdio" || name == "telnet:0" || name == "telnet:1";
}

extern "C" void IgnoreSignal(int) {}

}  // namespace

char DoorKey::Upper() const {
  return AsciiUpper(static_cast<char>(key.Ascii()));
}

DoorIo::DoorIo(Clock& clock, DoorIoOptions options)
    : clock_(clock), options_(std::move(options)) {
  console_ = std::make_unique<NullConsole>(screen_);
  if (options_.wait_slice_ms <= 0) options_.wait_slice_ms = 1;
  if (options_.page_lines <= 0) options_.page_lines = 1;
}

DoorIo::~DoorIo() {
  try {
    Release();
  } catch (...) {
    // A destructor reports nothing and never throws.
  }
}

// ---- Settings ----------------------------------------------------------------

void DoorIo::SetProgramName(std::string_view name) {
  program_name_ = std::string(name.substr(0, std::min<std::size_t>(name.size(), 20)));
}

bool DoorIo::SetMultiNode(bool on) {
  multi_node_ = false;
  if (!on) return false;
  if (!paths_.Env("RA") && !paths_.Env("QUICK")) {
    WriteLocal(kBlack, kLightRed, false,
               "Multi-node mode needs the environment variable RA or QUICK: turned off.\r\n");
    Log("multi-node mode off: neither RA nor QUICK is set");
    return false;
  }
  multi_node_ = true;
  return true;
}

void DoorIo::EnableDiagnosticLog(const std::string& host_path) { log_path_ = host_path; }

void DoorIo::Log(std::string_view text) {
  if (log_path_.empty()) return;
  std::FILE* file = std::fopen(log_path_.c_str(), "a");
  if (file == nullptr) return;  // the log is a help, never a reason to fail
  const DateTime now = clock_.Now();
  const std::string line = fmt::format("{:02}:{:02}:{:02} {} {}\n", now.hour, now.minute,
                                       now.second, program_name_, text);
  std::fputs(line.c_str(), file);
  std::fclose(file);
}

// ---- Drop files, line and console ------------------------------------------------

void DoorIo::ReadDropFiles(std::string_view node, std::string_view dos_dir) {
  std::string dir = "./";
  if (!dos_dir.empty()) {
    if (const std::uint16_t error = paths_.TryResolve(WithTrailingBackslash(dos_dir), dir)) {
      // A directory on a drive that is not there holds no drop file.
      Log(fmt::format("drop file directory {}: DOS error {}", dos_dir, error));
      EndCall(TermReason::kDorinfoMissing);
    }
    if (dir.empty() || dir.back() != '/') dir += '/';
  }

  const std::string dorinfo_name = fmt::format("DORINFO{}.DEF", node);
  DropFileInfo info;
  const auto dorinfo = FindEntryNoCase(dir, dorinfo_name);
  if (!dorinfo) {
    Log(fmt::format("{} not found in {}", dorinfo_name, dir));
    EndCall(TermReason::kDorinfoMissing);
  }
  const DropFileResult read = ReadDropFile(dir + *dorinfo, info);
  if (read.status != DropFileStatus::kOk) {
    // A damaged drop file leaves the door without a caller, as a missing
    // one does.
    Log(fmt::format("{} unreadable (line {}, DOS error {})", dorinfo_name, read.line,
                    read.dos_error));
    EndCall(TermReason::kDorinfoMissing);
  }

  const auto exit_info = FindEntryNoCase(dir, "EXITINFO.BBS");
  ExitInfo record;
  if (!exit_info || ReadExitInfo(dir + *exit_info, record) != 0) {
    Log(fmt::format("EXITINFO.BBS missing or short in {}", dir));
    EndCall(TermReason::kExitInfoMissing);
  }
  StartCall(info);
}

void DoorIo::StartCall(const DropFileInfo& caller) {
  caller_ = caller;
  if (caller_.port <= 0) caller_.local = true;
  if (caller_.local) caller_.port = 0;
  minutes_left_ = caller_.minutes_left;
  last_minute_ = -1;
  writer_ = AnsiWriter(caller_.ansi);
  call_started_ = true;
  Log(fmt::format("caller {} on {}, {} minutes, {}", caller_.full_name,
                  caller_.local ? std::string("local console") : fmt::format("COM{}", caller_.port),
                  minutes_left_, caller_.ansi ? "ANSI" : "plain"));
  line_.reset();
  line_error_.clear();
  if (!caller_.local) OpenCaller();
  OpenConsole(line_ != nullptr && LineOnStdio(*line_));
  CheckTime();
}

void DoorIo::OpenCaller() {
  LineOptions options;
  options.baud = caller_.baud;
  options.stall_ms = options_.stall_ms;
  OpenedLine opened = options_.open_line ? options_.open_line(caller_.port, clock_, options)
                                         : OpenPortLine(caller_.port, clock_, options);
  line_ = std::move(opened.line);
  line_error_ = line_ ? std::string() : opened.error;
  if (line_) {
    // A caller on a terminal device who hangs up sends the door SIGHUP;
    // the line reports the hang-up as a lost carrier instead, and the call
    // ends through the end-of-session handler rather than being killed. A
    // handler, not SIG_IGN: child programs get the default back at exec.
    struct sigaction hang_up {};
    hang_up.sa_handler = IgnoreSignal;
    sigemptyset(&hang_up.sa_mask);
    ::sigaction(SIGHUP, &hang_up, nullptr);
    Log(fmt::format("line COM{} opened: {}", caller_.port, line_->Describe()));
  } else {
    Log(fmt::format("line COM{} not opened: {}", caller_.port, line_error_));
  }
}

void DoorIo::OpenConsole(bool line_on_stdio) {
  local_input_open_ = false;
  if (options_.use_terminal && !line_on_stdio) {
    // Only one console may be a sink of the screen at a time.
    console_.reset();
    console_ = OpenLocalConsole(screen_, clock_);
  }
  if (!console_->HasTerminal() && options_.local_input_fd >= 0 &&
      !(line_on_stdio && options_.local_input_fd == STDIN_FILENO)) {
    local_input_open_ = true;
  }
}

void DoorIo::SetAnsi(bool ansi) {
  caller_.ansi = ansi;
  writer_ = AnsiWriter(ansi);
}

void DoorIo::SetMinutesLeft(int minutes) { minutes_left_ = std::max(minutes, 0); }

// ---- Output -------------------------------------------------------------------

void DoorIo::WriteText(int background, int foreground, bool blink, std::string_view text) {
  Emit(MakeAttribute(foreground, background, blink), text);
  SendOrHold();
}

void DoorIo::WriteLine(int background, int foreground, bool blink, std::string_view text) {
  Emit(MakeAttribute(foreground, background, blink), text, "\r\n");
  SendOrHold();
}

void DoorIo::WriteLocal(int background, int foreground, bool blink, std::string_view text) {
  screen_.SetAttribute(MakeAttribute(foreground, background, blink));
  screen_.Write(text);
  // The next door output sets its own colour again.
  screen_.SetAttribute(attribute_);
  Present();
}

void DoorIo::NewLine() {
  Emit(attribute_, "\r\n");
  SendOrHold();
}

void DoorIo::ClearScreen() {
  if (!WatchOutput()) return;
  writer_.SetAttribute(attribute_);
  writer_.ClearScreen();
  SendToCaller();
  screen_.SetAttribute(attribute_);
  screen_.ClearWindow();
  PresentOutput();
  SendOrHold();
}

void DoorIo::MoveCursor(int row, int column) {
  if (!Ansi() || !WatchOutput()) return;
  SendRaw(fmt::format("\x1b[{};{}f", row, column));
  screen_.MoveCursor(column, row);
  PresentOutput();
  SendOrHold();
}

void DoorIo::Emit(std::uint8_t attribute, std::string_view text, std::string_view line_end) {
  if (!WatchOutput()) return;
  attribute_ = attribute;
  screen_.SetAttribute(attribute);
  screen_.Write(text);
  if (!line_end.empty()) screen_.Write(line_end);
  // Without a line (a local logon, or after the release) nobody would get
  // the caller's bytes.
  if (line_) {
    writer_.SetAttribute(attribute);
    writer_.Text(text);
    writer_.Text(line_end);
    SendToCaller();
  }
  PresentOutput();
}

void DoorIo::SendToCaller() {
  if (!line_) {
    (void)writer_.TakeOutput();
    return;
  }
  writer_.MoveOutputTo(outgoing_);
  if (outgoing_.size() >= kOutputBufferBytes) Flush();
}

void DoorIo::PresentOutput() {
  if (batch_depth_ == 0) {
    Present();
  } else if (held_since_ms_ < 0) {
    held_since_ms_ = BatchNowMs();
  }
}

void DoorIo::SendOrHold() {
  // In a batch the look for keys sends what has waited long enough.
  if (batch_depth_ == 0) Flush();
}

void DoorIo::Flush() {
  if (held_since_ms_ >= 0) {
    // A batch held the console as well.
    held_since_ms_ = -1;
    Present();
  }
  if (outgoing_.empty()) return;
  // Taken out first: a failed write ends the call, and the end flushes too.
  const std::string bytes = std::move(outgoing_);
  outgoing_.clear();
  if (line_) CheckLine(line_->Write(bytes));
}

void DoorIo::SendRaw(std::string_view bytes) {
  writer_.Raw(bytes);
  SendToCaller();
}

void DoorIo::CheckLine(LineStatus status) {
  if (ending_ || caller_.local) return;
  if (status == LineStatus::kCarrierLost) {
    Log("carrier lost");
    EndCall(TermReason::kCarrierLost);
  }
  if (status == LineStatus::kOutputStalled) {
    Log("output stalled");
    EndCall(TermReason::kOutputStalled);
  }
}

void DoorIo::Present() { console_->Present(); }

std::int64_t DoorIo::BatchNowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// ---- Batches -----------------------------------------------------------------------

DoorIo::OutputBatch::OutputBatch(DoorIo& io)
    : io_(io), exceptions_(std::uncaught_exceptions()) {
  if (io_.batch_depth_++ > 0) return;
  io_.last_look_ms_ = -1;
  io_.held_since_ms_ = -1;
}

DoorIo::OutputBatch::~OutputBatch() noexcept(false) {
  if (--io_.batch_depth_ > 0) return;
  // Unwinding, the held bytes wait in the buffer for the next send.
  if (std::uncaught_exceptions() != exceptions_) {
    io_.held_since_ms_ = -1;
    return;
  }
  io_.Flush();
}

void DoorIo::RingBoth() {
  // A bell is output of the kit itself: it is neither stopped nor watched.
  screen_.Bell();
  writer_.Text("\a");
  SendToCaller();
  Present();
  Flush();
}

// ---- Status lines -----------------------------------------------------------------

void DoorIo::SetStatusLines(std::string_view line1, std::string_view line2) {
  status_[0] = Fit(line1, kStatusLineLength);
  status_[1] = Fit(line2, kStatusLineLength);
}

const std::string& DoorIo::StatusLine(int which) const {
  return status_[which == 2 ? 1 : 0];
}

void DoorIo::ShowStatusLines(bool on) {
  status_shown_ = on;
  if (on) {
    screen_.SetWindow(Rect{1, 1, kScreenColumns, kStatusRow1 - 1});
    RedrawStatus();
  } else {
    screen_.ResetWindow();
  }
}

void DoorIo::RedrawStatus() {
  if (!status_shown_) return;
  constexpr std::uint8_t kStatusAttribute = MakeAttribute(kWhite, kBlue);
  screen_.PutText(1, kStatusRow1, Fit(" " + status_[0], kScreenColumns), kStatusAttribute);
  screen_.PutText(1, kStatusRow2, Fit(" " + status_[1], kScreenColumns), kStatusAttribute);
  PresentOutput();
}

// ---- Ending ----------------------------------------------------------------------

void DoorIo::EndCall(TermReason reason) {
  ending_ = true;
  hot_keys_on_ = false;
  // What the call wrote before its end still goes to the caller; ending,
  // a line that is gone takes it quietly.
  Flush();
  Log(fmt::format("end of call, reason {}", static_cast<int>(reason)));
  throw SessionEnd(reason);
}

void DoorIo::Release() {
  if (released_) return;
  released_ = true;
  ending_ = true;
  hot_keys_on_ = false;
  if (line_) {
    // The caller's terminal gets its plain colours back; what was written
    // goes out before the line is let go.
    writer_.SetAttribute(kDefaultAttribute);
    std::string bytes = std::move(outgoing_);
    outgoing_.clear();
    bytes += writer_.TakeOutput();
    if (!bytes.empty()) (void)line_->Write(bytes);
    (void)line_->Drain();
    line_.reset();
  }
  attribute_ = kDefaultAttribute;
  screen_.SetAttribute(kDefaultAttribute);
  Present();
  // The terminal console gives the terminal back as it goes; a null console
  // keeps the screen model readable.
  console_.reset();
  console_ = std::make_unique<NullConsole>(screen_);
  local_input_open_ = false;
}

}  // namespace ostrel

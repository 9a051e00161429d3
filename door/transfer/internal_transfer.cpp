// The built-in transfer: the engine on the caller's line, the status
// window, the sysop's abort keys and the end of a call lost meanwhile.
#include "door/transfer/internal_transfer.hpp"

#include <fmt/format.h>

#include "door/export/file_flags.hpp"
#include "door/session/session_end.hpp"
#include "door/transfer/transfer_status_window.hpp"
#include "platform/record_file.hpp"
#include "platform/uart_argument.hpp"

namespace ostrel {
namespace {

constexpr std::int64_t kResultPauseMs = 3000;
constexpr std::int64_t kUartNoticePauseMs = 1000;
constexpr std::int64_t kCarrierLostPauseMs = 1000;
// 182 clock ticks, 109 clock ticks and 10 tries of the DOS door.
constexpr std::int64_t kCharWaitMs = 10'000;
constexpr std::int64_t kHandshakeWaitMs = 6'000;
constexpr int kHandshakeTries = 10;

std::string_view EngineName(int protocol_number) {
  switch (protocol_number) {
    case 1: return "Xmodem";
    case 2: return "Xmodem1K";
    case 3: return "Xmodem1KG";
    case 4: return "Ymodem";
    case 5: return "YmodemG";
    default: return "Zmodem";
  }
}

// The door's "&base,IRQ" argument (its second parameter). The kernel's
// serial driver owns the UART, so the setting is shown and changes nothing.
void ShowUartSetting(Session& session) {
  if (session.args.size() < 2) return;
  const std::optional<UartSetting> uart = ParseUartArgument(session.args[1]);
  if (!uart) return;
  session.console.WriteLine("Setting UART to Non-standard settings");
  session.console.WriteLine(UartAddressLine(*uart));
  session.clock.Sleep(kUartNoticePauseMs);
}

// The caller's name for the window's footer: at most 25 characters.
std::string CallerNameText(const InternalTransferRequest& request) {
  std::string name = request.first_name + " " + request.last_name;
  if (name.size() > 25) name.resize(25);
  return name;
}

// The DOS names of a download, resolved for the engine. A name that does
// not resolve or does not exist is told to the sysop and skipped.
std::vector<std::string> FilesToSend(Session& session) {
  const std::string packet =
      session.work_dir + "\\" + session.config.QwkBbsId() + ".QWK";
  const TransferFileList list = BuildTransferFileList(packet, ReadDownloadListText(session));
  for (const std::string& name : list.left_out) {
    session.console.WriteLine("File list full, not sent: " + name);
  }
  std::vector<std::string> files;
  for (const std::string& name : list.names) {
    std::string path;
    if (session.paths.TryResolve(name, path) != 0 || !FileExists(path)) {
      session.console.WriteLine("Could not find " + name);
      continue;
    }
    files.push_back(path);
  }
  return files;
}

// Feeds the status window and answers the engine's abort question. A lost
// carrier is remembered and stops the engine; the end of the call follows
// once the engine has returned.
class WindowObserver final : public TransferObserver {
 public:
  WindowObserver(Session& session, Line& line, TransferStatusWindow& window)
      : session_(session), line_(line), window_(window) {}

  void Show(const TransferStatus& status, bool first) override {
    if (first) window_.Open();
    if (!line_.Carrier()) {
      carrier_lost_ = true;
      return;
    }
    window_.Update(status);
    session_.io.Console().Present();
  }

  bool AbortRequested() override {
    if (carrier_lost_) return true;
    while (const std::optional<Key> key = session_.io.PollLocalKey()) {
      if (IsAbortKey(*key)) return true;
    }
    return false;
  }

  [[nodiscard]] bool CarrierLost() const { return carrier_lost_; }

 private:
  Session& session_;
  Line& line_;
  TransferStatusWindow& window_;
  bool carrier_lost_ = false;
};

[[noreturn]] void EndLostCall(Session& session, TransferStatusWindow& window) {
  session.io.Screen().Bell();
  window.Open();
  std::string text = "No Carrier Detected!";
  text.resize(35, ' ');
  window.ShowStatusText(text, 35);
  session.io.Console().Present();
  session.clock.Sleep(kCarrierLostPauseMs);
  window.Close();
  session.end_exit_code = 1;
  EndSession(session, TermReason::kCarrierLost);
}

}  // namespace

std::optional<ProtocolKind> ProtocolKindFor(int protocol_number) {
  switch (protocol_number) {
    case 1: return ProtocolKind::kXmodem;
    case 2: return ProtocolKind::kXmodem1K;
    case 3: return ProtocolKind::kXmodem1KG;
    case 4: return ProtocolKind::kYmodem;
    case 5: return ProtocolKind::kYmodemG;
    case 6: return ProtocolKind::kZmodem;
    default: return std::nullopt;
  }
}

TransferFileList BuildTransferFileList(std::string_view packet, std::string_view dl_list_text) {
  TransferFileList list;
  std::size_t used = 0;  // characters in the buffer, separators included
  const auto add = [&](std::string_view name) {
    const std::size_t needed = name.size() + (list.names.empty() ? 0 : 1);
    if (name.size() > kFileNameLimit || used + needed > kFileListBytes - 1) {
      list.left_out.emplace_back(name);
      return;
    }
    list.names.emplace_back(name);
    used += needed;
  };
  add(packet);
  while (!dl_list_text.empty()) {
    const auto end = dl_list_text.find('\n');
    std::string_view line = dl_list_text.substr(0, end);
    dl_list_text.remove_prefix(end == std::string_view::npos ? dl_list_text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) add(line);
  }
  return list;
}

std::string ReadDownloadListText(const Session& session) {
  std::string text;
  std::string host;
  if (session.paths.TryResolve(DownloadListPath(session), host) != 0 || !FileExists(host) ||
      ReadWholeFile(host, text) != 0) {
    return {};
  }
  return text;
}

bool IsAbortKey(const Key& key) {
  const std::uint8_t code = key.Ascii();
  return code == 27 || code == 3 || code == 24;
}

std::int32_t InternalTransfer(Session& session, const InternalTransferRequest& request) {
  const std::optional<ProtocolKind> kind = ProtocolKindFor(request.protocol_number);
  if (!kind) return 1;
  ShowUartSetting(session);

  const std::string port_name = fmt::format("COM{}", request.port);
  Line* line = session.io.CallerLine();
  if (line == nullptr || !line->Carrier()) {
    session.io.Screen().Bell();
    session.console.WriteLine("No Carrier Detected on " + port_name);
    return 1;
  }
  // What the caller was told last must reach them before the engine
  // takes the line.
  (void)line->Drain();

  const bool sending = request.direction == TransferDirection::kDownload;
  const std::int64_t speed = PortSpeedFromText(request.line_speed);
  const LineRate rate = LineRateFor(speed);

  EngineOptions options;
  options.protocol = *kind;
  options.estimate_rate = rate.estimate_rate;
  options.char_wait_ms = kCharWaitMs;
  options.handshake_wait_ms = kHandshakeWaitMs;
  options.handshake_tries = kHandshakeTries;
  options.xmodem_name = session.config.QwkBbsId() + ".REP";
  std::string work_host;
  if (session.paths.TryResolve(session.work_dir, work_host) == 0) {
    while (work_host.size() > 1 && work_host.back() == '/') work_host.pop_back();
    options.receive_dir = work_host;
  }
  if (sending) options.files = FilesToSend(session);

  TransferStatusWindow window(
      session.io.Screen(),
      {.header = fmt::format(" {} {} ", EngineName(request.protocol_number),
                             sending ? "Send" : "Receive"),
       .footer = fmt::format(" {} at {} baud on {} ", CallerNameText(request), speed, port_name)},
      rate.estimate_rate, rate.nominal_cps);
  WindowObserver observer(session, *line, window);

  const EngineResult result = sending ? SendFiles(*line, session.clock, options, observer)
                                      : ReceiveFiles(*line, session.clock, options, observer);
  if (observer.CarrierLost() || !line->Carrier()) EndLostCall(session, window);

  window.Open();  // an engine that failed before its first report still shows its end
  if (result.ok()) {
    window.ShowStatusText("Transfer Successful!");
  } else {
    session.io.Screen().Bell();
    // The engine's last word stays beside the verdict.
    window.ShowStatusText(fmt::format("Transfer Failed!  {}", ProtocolStatusText(result.status)));
  }
  session.io.Console().Present();
  session.clock.Sleep(kResultPauseMs);
  window.Close();
  session.io.Console().Present();
  return result.ok() ? 0 : 1;
}

}  // namespace ostrel

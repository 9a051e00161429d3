// External protocol programs on the caller's line, and the DSZ log.
#include "door/transfer/external_protocol.hpp"

#include <unistd.h>

#include <cstdio>

#include "door/session/program_search.hpp"
#include "door/transfer/internal_transfer.hpp"
#include "door/transfer/windowed_runner.hpp"
#include "platform/ascii_case.hpp"
#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"

namespace ostrel {
namespace {

constexpr Rect kTransferArea{2, 13, 79, 23};
constexpr std::uint8_t kAreaAttribute = 0x1F;
constexpr std::uint8_t kFrameAttribute = 0x1B;
constexpr std::uint8_t kTitleAttribute = 0x4E;
constexpr std::uint8_t kClearedAttribute = 0x0F;
constexpr std::int64_t kNoProtocolPauseMs = 3000;
constexpr std::int64_t kAfterChildPauseMs = 2500;
constexpr std::int64_t kNoticePauseMs = 2000;

std::string WorkDirHost(const Session& session) {
  std::string host;
  if (session.work_dir.empty() || session.paths.TryResolve(session.work_dir, host) != 0) return {};
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

// Writes WorkDir/DL_LIST with the host paths of the files the board's
// DL_LIST names (a file that does not resolve is left out) and returns its
// host path; empty when it cannot be written.
std::string WriteHostFileList(Session& session, const std::string& work_host) {
  const std::string dos_list = ReadDownloadListText(session);
  std::string host_list;
  std::string_view rest = dos_list;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    std::string path;
    if (line.empty() || session.paths.TryResolve(line, path) != 0) continue;
    host_list += path;
    host_list += '\n';
  }
  if (work_host.empty()) return {};
  const std::string path = work_host + "/DL_LIST";
  if (WriteWholeFile(path, host_list) != 0) return {};
  return path;
}

// Gives the child the caller's line: its own descriptors when it has
// them, else the runner's relay. What the door wrote reaches the caller
// first.
void HandOverLine(Session& session, WindowedRunner& runner) {
  Line* line = session.io.CallerLine();
  if (line == nullptr) return;
  (void)line->Drain();
  if (const std::optional<LineDescriptors> fds = line->Descriptors()) {
    runner.SetStandardStreams(fds->input, fds->output);
  } else {
    runner.SetLineRelay(line);
  }
}

// Reads the DSZ log named by DSZLOG and deletes it.
std::int32_t ReadDszLog(Session& session, const std::string& dszlog) {
  const std::string host = session.paths.Resolve(dszlog);
  std::string text;
  ThrowIfFailed(ReadWholeFile(host, text));
  const std::int32_t result = DszLogResult(text);
  if (::unlink(host.c_str()) != 0) throw RunTimeError(ErrnoToDos(errno));
  return result;
}

}  // namespace

bool IsDszStyleProgram(std::string_view program_path) {
  std::string upper(program_path);
  for (char& c : upper) c = AsciiUpper(c);
  return upper.find("DSZ") != std::string::npos || upper.find("GSZ") != std::string::npos;
}

std::int32_t DszLogResult(std::string_view log_text) {
  // Each line is looked at whole: the DOS door read 80 characters of a
  // line, but a Linux path can push the file name past that.
  std::int32_t result = 1;
  while (!log_text.empty()) {
    const auto end = log_text.find('\n');
    const std::string_view line = log_text.substr(0, end);
    log_text.remove_prefix(end == std::string_view::npos ? log_text.size() : end + 1);
    const bool names_packet = line.find(".QWK") != std::string_view::npos ||
                              line.find(".REP") != std::string_view::npos;
    if (names_packet && line.front() != 'E') result = 0;
  }
  return result;
}

void TellNoProtocol(Session& session) {
  session.io.WriteLine(kBlack, kBlack, false, "\a");
  session.io.WriteLine(kBlack, kLightRed, false, "You must select a Transfer Protocol first!");
  session.clock.Sleep(kNoProtocolPauseMs);
}

std::int32_t RunExternalProtocol(Session& session, const ExtProtocolEntry& entry,
                                 TransferDirection direction) {
  TextScreen& screen = session.io.Screen();
  const bool download = direction == TransferDirection::kDownload;
  screen.FillRect(kTransferArea, ' ', kAreaAttribute);
  screen.DrawFrame(kTransferArea, FrameStyle::kSingle, kFrameAttribute, " Transfer Window ",
                   kTitleAttribute);

  const std::string program = FindExternalProgram(session.paths, entry.program, session.own_dir);
  if (program.empty()) {
    TellNoProtocol(session);
    screen.FillRect(kTransferArea, ' ', kClearedAttribute);
    return 1;
  }

  std::int32_t result = 1;
  const std::string work_host = WorkDirHost(session);
  WindowedRunner runner(screen, session.paths);
  runner.SetWorkingDirectory(work_host);
  if (runner.PrepareSwap("OSTREL.SWP")) {
    std::string command_line = download ? entry.send_cmd : entry.receive_cmd;
    if (download) {
      // The list's host path has neither drive nor backslash: it reaches
      // the program as it is.
      command_line += " @" + WriteHostFileList(session, work_host);
    }
    HandOverLine(session, runner);
    runner.SetOnOutput([&session] { session.io.Console().Present(); });
    // DSZLOG may name the log the DOS way; the program gets its host path.
    std::string dszlog_host;
    if (const std::optional<std::string> dszlog = session.paths.Env("DSZLOG");
        dszlog && !dszlog->empty() && session.paths.TryResolve(*dszlog, dszlog_host) == 0) {
      runner.SetEnvironment({{"DSZLOG", dszlog_host}});
    }
    if (runner.RunChild(program, command_line, 3, 14, 78, 22, kAreaAttribute) == 0) {
      result = runner.ExitCode();
    }
    session.io.Console().Present();
    session.clock.Sleep(kAfterChildPauseMs);
    runner.ReleaseSwap();
  } else if (download) {
    session.console.WriteLine("Could not swap Ostrel out of memory!");
  }
  screen.FillRect(kTransferArea, ' ', kClearedAttribute);

  if (IsDszStyleProgram(program)) {
    const std::string dszlog = session.paths.Env("DSZLOG").value_or("");
    if (dszlog.empty()) {
      session.console.WriteLine("\aThe DSZLOG environment variable is NOT set!");
      session.console.WriteLine("Please set it as the docs instruct! (Have you read them?)");
      session.clock.Sleep(kNoticePauseMs);
    } else {
      result = ReadDszLog(session, dszlog);
    }
  }
  return result;
}

}  // namespace ostrel

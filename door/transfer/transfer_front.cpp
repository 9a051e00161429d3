// The transfer front: estimates, the time check and the protocol run.
#include "door/transfer/transfer_front.hpp"

#include <sys/stat.h>

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "door/session/caller_record.hpp"
#include "door/session/options.hpp"
#include "door/transfer/external_protocol.hpp"
#include "door/transfer/internal_transfer.hpp"

namespace ostrel {
namespace {

constexpr std::int64_t kWorkDirFailurePauseMs = 2000;
constexpr int kFirstExternalNumber = 7;

// The size of a host file, or nothing when it is not there.
std::optional<std::int64_t> FileSize(const std::string& host_path) {
  struct stat st {};
  if (::stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MinutesText(double minutes) {
  return fmt::format("{:4.1f} minutes (approximate)", minutes);
}

// The code at `position` of the offered list, empty when there is none.
std::string OfferedCode(const Session& session, int position) {
  if (position < 0 || static_cast<std::size_t>(position) >= session.offered_protocols.size()) {
    return {};
  }
  return session.offered_protocols[static_cast<std::size_t>(position)];
}

// "IX" 1 .. "IZ" 6, "E1".."E4" 7..10; 0 for anything else.
int ProtocolNumberOf(std::string_view code) {
  static constexpr std::string_view kBuiltIn[] = {"IX", "IXK", "IXG", "IY", "IYG", "IZ"};
  for (int i = 0; i < 6; ++i) {
    if (code == kBuiltIn[i]) return i + 1;
  }
  if (code.size() == 2 && code[0] == 'E' && code[1] >= '1' && code[1] <= '4') {
    return kFirstExternalNumber + (code[1] - '1');
  }
  return 0;
}

int ProtocolPosition(const Session& session) { return session.user.Protocol() - '0'; }

// The flagged files with their sizes and estimates; gives their minutes.
double ShowFlaggedFiles(Session& session) {
  DoorIo& io = session.io;
  const std::uint32_t baud = io.Caller().baud;
  double total = 0;
  if (session.packet.send_list.empty()) return total;
  io.WriteLine(kBlack, kYellow, false, "Files flagged for download:");
  for (const std::string& path : session.packet.send_list) {
    const std::optional<std::int64_t> size = FileSize(path);
    if (!size) {
      io.WriteLine(kBlack, kLightGreen, false, "Could not find " + path);
      continue;
    }
    const double minutes = EstimateMinutes(*size, baud);
    io.WriteText(kBlack, kWhite, false, fmt::format("{:<14}", BaseName(path)));
    io.WriteText(kBlack, kLightCyan, false, fmt::format("{:>8}", *size));
    io.WriteLine(kBlack, kLightGreen, false, "  " + MinutesText(minutes));
    total += minutes;
  }
  io.NewLine();
  return total;
}

// The packet's name, size, time and protocol; gives its minutes.
double ShowPacket(Session& session) {
  DoorIo& io = session.io;
  const std::string name = session.config.QwkBbsId() + ".QWK";
  std::string host;
  std::int64_t size = 0;
  if (session.paths.TryResolve(session.work_dir + "\\" + name, host) == 0) {
    size = FileSize(host).value_or(0);
  }
  const double minutes = EstimateMinutes(size, io.Caller().baud);
  io.WriteText(kBlack, kWhite, false, "Packet Name: ");
  io.WriteLine(kBlack, kLightMagenta, false, name);
  io.WriteText(kBlack, kWhite, false, "Packet Size: ");
  io.WriteLine(kBlack, kYellow, false, std::to_string(size));
  io.WriteText(kBlack, kWhite, false, "Packet Time: ");
  io.WriteLine(kBlack, kLightGreen, false, MinutesText(minutes));
  io.WriteText(kBlack, kWhite, false, "   Protocol: ");
  io.WriteLine(kBlack, kLightCyan, false,
               ProtocolName(session.config, OfferedCode(session, ProtocolPosition(session))));
  io.NewLine();
  return minutes;
}

// Makes sure the work directory is there for what the transfer brings;
// the door itself never changes its directory: children and engines are
// given it.
void CheckWorkDir(Session& session, TransferDirection direction) {
  std::string host;
  if (!session.work_dir.empty() && session.paths.TryResolve(session.work_dir, host) == 0 &&
      DirectoryExists(host)) {
    return;
  }
  if (direction == TransferDirection::kDownload) {
    session.console.WriteLine("\aCould not change to work drive/directory!");
    session.console.WriteLine("Ostrel will not recognize received packets!");
  } else {
    session.io.WriteLine(kBlack, kYellow, false, "\aCould not change to work drive/directory!");
    session.io.WriteLine(kBlack, kLightGreen, false, "Ostrel will not recognize received packets!");
  }
  session.clock.Sleep(kWorkDirFailurePauseMs);
}

}  // namespace

double EstimateMinutes(std::int64_t bytes, std::uint32_t baud) {
  double factor = 0.125;
  if (baud == 300) factor = 4;
  if (baud == 1200) factor = 1;
  if (baud == 2400) factor = 0.5;
  return static_cast<double>(bytes) / 128.0 * 1.2 / 60.0 * factor;
}

void TransferFront(Session& session, TransferDirection direction) {
  DoorIo& io = session.io;
  io.NewLine();
  double total = 0;
  if (direction == TransferDirection::kDownload) {
    io.RedrawStatus();
    io.ClearScreen();
    io.RedrawStatus();
    total += ShowFlaggedFiles(session);
    total += ShowPacket(session);
  }
  if (std::lround(total) > io.MinutesLeft()) {
    io.WriteLine(kBlack, kYellow, false,
                 "You do not have enough time remaining to complete this transfer!");
    session.menu_command = 'A';
    WaitForEnter(session);
    return;
  }
  RunTransfer(session, ProtocolPosition(session), direction);
}

void RunTransfer(Session& session, int position, TransferDirection direction) {
  const int number = ProtocolNumberOf(OfferedCode(session, position));
  if (number == 0) {
    // A Protocol digit that points at no offered code: nothing to run.
    TellNoProtocol(session);
    session.packet.transfer_result = 1;
    return;
  }
  const bool download = direction == TransferDirection::kDownload;
  CheckWorkDir(session, direction);
  session.io.WriteLine(kBlack, kLightGreen, false,
                       download ? "Start your download NOW!" : "Start your upload NOW!");

  if (number < kFirstExternalNumber) {
    const DropFileInfo& caller = session.io.Caller();
    InternalTransferRequest request;
    request.port = session.io.Port();
    request.protocol_number = number;
    request.direction = direction;
    request.first_name = caller.caller_first_name;
    request.last_name = caller.caller_last_name;
    request.line_speed = fmt::format("{} BAUD,N,8,1", caller.baud);
    session.packet.transfer_result = InternalTransfer(session, request);
  } else {
    const ExtProtocolEntry& entry =
        session.ext_protocols[static_cast<std::size_t>(number - kFirstExternalNumber)];
    session.packet.transfer_result = RunExternalProtocol(session, entry, direction);
  }
  // What the protocol left on the line (a Zmodem "OO", cancel bytes, a
  // receiver's repeated requests) is no key for the menu.
  session.io.PurgeInput();
}

}  // namespace ostrel

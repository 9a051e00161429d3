// The More prompt with flagging and unflagging, the LIMITS.CTL checks, and
// DL_LIST.
#include "door/export/file_flags.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "door/export/area_files.hpp"
#include "formats/board_files.hpp"
#include "formats/limits_ctl.hpp"
#include "platform/ascii_case.hpp"
#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

constexpr std::string_view kMorePrompt = "More (Y/n), (F)lag (U)nflag? ";
constexpr char kEnter = '\r';
constexpr std::int64_t kLimitsMissingPauseMs = 1000;
constexpr std::size_t kFlagNameLength = 12;

void ShowFlaggedFiles(Session& session) {
  DoorIo& io = session.io;
  io.WriteText(kBlack, kLightCyan, false, "Flagged files: ");
  for (const FlaggedFile& file : session.packet.flagged) {
    io.WriteText(kBlack, kLightMagenta, false, file.name + " ");
  }
  io.NewLine();
}

void ShowNotFound(Session& session, const std::string& name) {
  session.io.WriteText(kBlack, kLightMagenta, false, "\a" + name);
  session.io.WriteLine(kBlack, kLightRed, false, " not found!");
}

// A refusal that waits for a key ("- Press a key"), then ends the line.
void Refuse(Session& session, std::string_view text) {
  session.io.WriteText(kBlack, kLightRed, false, text);
  (void)session.io.ReadKey();
  session.io.NewLine();
}

// The area's file of a flagged entry, when it exists.
std::optional<AreaFileInfo> FindFlaggedFile(const Session& session, const FlaggedFile& file) {
  if (!FileAreaTable::IsAreaNumber(file.area)) return std::nullopt;
  return FindAreaFile(session.paths, session.file_areas[file.area].directory, file.name);
}

// The caller's download/upload ratios against the line's limits; a limit of
// 0 is no limit.
bool OverRatio(const ExitInfo& info, const LimitsLine& line) {
  const double file_ratio =
      static_cast<double>(info.Downloads()) / std::max<std::uint16_t>(info.Uploads(), 1);
  const double kb_ratio =
      static_cast<double>(info.DownloadKb()) / std::max<std::uint16_t>(info.UploadKb(), 1);
  const double file_limit = line.FileRatioLimit();
  const double kb_limit = line.KilobyteRatioLimit();
  return (file_limit != 0 && file_ratio >= file_limit) || (kb_limit != 0 && kb_ratio >= kb_limit);
}

// The name as it is flagged: without a dot it gets the default extension.
std::string FlagName(const Session& session, const std::string& typed) {
  if (typed.find('.') != std::string::npos) return typed;
  std::string name = UpperCase(typed) + "." + session.config.DefaultFileExt();
  if (name.size() > kFlagNameLength) name.resize(kFlagNameLength);
  return name;
}

}  // namespace

char MorePrompt(Session& session, int area) {
  DoorIo& io = session.io;
  for (;;) {
    io.WriteText(kBlack, kYellow, false, kMorePrompt);
    char key = 0;
    while (key != kEnter && key != 'Y' && key != 'N' && key != 'F' && key != 'U') {
      key = io.ReadKey().Upper();
    }
    std::string erase;
    for (std::size_t i = 0; i < kMorePrompt.size(); ++i) erase += "\b \b";
    io.WriteText(kBlack, kYellow, false, erase);
    if (key == 'U') {
      UnflagFiles(session);
    } else if (key == 'F') {
      if (session.packet.flagged.size() >= kMaxFlaggedFiles) {
        io.NewLine();
        Refuse(session, "The Maximum of 5 files have already been flagged! - Press a key");
      } else {
        FlagFile(session, area);
      }
    } else {
      return key;
    }
  }
}

void UnflagFiles(Session& session) {
  DoorIo& io = session.io;
  PacketState& packet = session.packet;
  if (!packet.flagged.empty()) ShowFlaggedFiles(session);
  io.WriteText(kBlack, kWhite, false, "File name to unflag (or * to unflag all files)? ");
  const std::string typed = UpperCase(io.ReadLine(static_cast<int>(kFlagNameLength), false));
  if (typed == "*") {
    packet.flagged.clear();
    packet.flagged_kb = 0;
    return;
  }
  // An empty answer unflags nothing (it is "contained" in every name).
  if (typed.empty()) return;
  std::vector<FlaggedFile> kept;
  for (const FlaggedFile& file : packet.flagged) {
    if (UpperCase(file.name).find(typed) == std::string::npos) {
      kept.push_back(file);
      continue;
    }
    if (const std::optional<AreaFileInfo> found = FindFlaggedFile(session, file)) {
      // A file flagged without the daily-limit check added nothing, so the
      // count never goes below 0.
      const std::uint32_t kb = WholeKilobytes(found->size, packet.flagged_kb);
      packet.flagged_kb = static_cast<std::uint16_t>(packet.flagged_kb - kb);
    }
  }
  packet.flagged = std::move(kept);
}

void FlagFile(Session& session, int area) {
  DoorIo& io = session.io;
  PacketState& packet = session.packet;

  std::string limits_host;
  std::optional<LimitsLine> limits;
  if (FindBoardFile(session.paths, session.config.RaSystemPath(), kLimitsCtlName, limits_host) != 0 ||
      ReadLimitsLine(limits_host, session.Access().security_level, limits) != 0) {
    io.NewLine();
    io.WriteLine(kBlack, kLightRed, false, "\aLIMITS.CTL not found! Please notify sysop!");
    session.clock.Sleep(kLimitsMissingPauseMs);
    return;
  }
  if (limits && OverRatio(session.exit_info, *limits)) {
    io.NewLine();
    Refuse(session, "\aSorry, you must upload before downloading more files! - Press a key");
    return;
  }
  if (!packet.flagged.empty()) ShowFlaggedFiles(session);
  io.WriteText(kBlack, kLightCyan, false, "Enter File Name to Flag:");
  io.WriteText(kBlack, kLightGreen, false, " ");
  const std::string typed = io.ReadLine(static_cast<int>(kFlagNameLength), false);
  if (typed.empty()) return;
  const std::string name = FlagName(session, typed);
  const FlaggedFile entry{static_cast<std::uint8_t>(area), name};
  // Only a plain name of the area's directory can be flagged, whatever
  // LIMITS.CTL says: DL_LIST and the transfer take it as a path.
  if (!IsPlainFileName(name) || !FileAreaTable::IsAreaNumber(area)) {
    ShowNotFound(session, name);
    return;
  }
  // Without a line for the caller's level there is nothing to check.
  if (!limits) {
    packet.flagged.push_back(entry);
    return;
  }
  const std::optional<AreaFileInfo> found = FindFlaggedFile(session, entry);
  if (!found) {
    ShowNotFound(session, name);
    return;
  }
  const std::uint32_t kb = WholeKilobytes(found->size, std::numeric_limits<std::uint32_t>::max());
  if (const std::optional<std::uint32_t> limit = limits->DailyLimit(session.exit_info.BaudRate())) {
    const std::uint64_t total = std::uint64_t{session.exit_info.TodayDownloadKb()} + kb +
                                packet.flagged_kb;
    if (total > *limit) {
      Refuse(session,
             "\aSorry, that file would put you over your daily K-byte limit! - Press a key");
      return;
    }
  }
  packet.flagged_kb = static_cast<std::uint16_t>(
      std::min<std::uint64_t>(std::uint64_t{packet.flagged_kb} + kb, 0xFFFF));
  packet.flagged.push_back(entry);
}

std::string DownloadListPath(const Session& session) {
  const std::optional<std::string> ra = session.paths.Env("RA");
  const std::string dir = ra && !ra->empty() ? *ra : session.config.RaSystemPath();
  return WithTrailingBackslash(dir) + "DL_LIST";
}

void WriteDownloadList(Session& session) {
  PacketState& packet = session.packet;
  const std::string list_host = session.paths.Resolve(DownloadListPath(session));
  // The counts belong to this list alone: a packet that never reached the
  // caller must not count its files twice in the next download.
  packet.send_list.clear();
  packet.files_sent = 0;
  packet.kb_sent = 0;
  std::string list;
  for (const FlaggedFile& file : packet.flagged) {
    const std::optional<AreaFileInfo> found = FindFlaggedFile(session, file);
    if (!found) {
      session.io.WriteLine(kBlack, kLightRed, false, file.name + " not found!");
      continue;
    }
    list += session.file_areas[file.area].directory + file.name + "\r\n";
    packet.send_list.push_back(found->host_path);
    ++packet.files_sent;
    const std::uint32_t room = static_cast<std::uint32_t>(
        std::numeric_limits<std::int16_t>::max() - packet.kb_sent);
    packet.kb_sent = static_cast<std::int16_t>(packet.kb_sent + WholeKilobytes(found->size, room));
  }
  ThrowIfFailed(WriteWholeFile(list_host, list));
}

}  // namespace ostrel

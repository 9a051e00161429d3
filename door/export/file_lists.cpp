// The file-areas menu with its area listing, the new-files scan on screen
// and NEWFILES.DAT.
//
// Both new-files lists read FILES.RA afresh and count a file as new when
// its directory date is on or after the date of the caller's previous call
// (ExitInfo). Files that FILES.BBS names but the disk lacks never appear in
// them; the area listing marks them " <MISSING> ".
#include "door/export/file_lists.hpp"

#include <unistd.h>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "door/export/area_files.hpp"
#include "door/export/file_flags.hpp"
#include "door/session/caller_record.hpp"
#include "formats/board_access.hpp"
#include "formats/board_files.hpp"
#include "formats/files_bbs.hpp"
#include "formats/product.hpp"
#include "platform/day_number.hpp"
#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

constexpr std::int64_t kErrorPauseMs = 2000;
constexpr std::size_t kRuleLength = 77;
constexpr std::size_t kDescriptionWidth = 48;
// Name (13), size and a space (9) and date (8): where a description starts.
constexpr std::size_t kDescriptionIndent = 30;
constexpr std::size_t kListedNameLength = 12;
constexpr std::size_t kLeftColumnWidth = 36;
constexpr int kTitleWidth = 65;

// The lines shown since the last pause, against the caller's screen length.
// A screen length of 0 never pauses (it would divide by zero).
struct LineCounter {
  int lines = 0;
  int screen_length = 0;

  [[nodiscard]] bool AtPageEnd() const { return screen_length > 0 && lines % screen_length == 0; }
};

// The menu's stop keys are off while a file command runs: they are letters
// and digits, and a file name typed at a normal pace would otherwise stop
// the echo of its own letters and lose some of them.
class StopKeysOff {
 public:
  explicit StopKeysOff(DoorIo& io)
      : io_(io), keys_(io.StopKeys()), kept_(io.StopKeysKept()) {
    io_.ClearStopKeys();
  }
  ~StopKeysOff() {
    if (!keys_.empty()) io_.SetStopKeys(keys_, kept_);
  }
  StopKeysOff(const StopKeysOff&) = delete;
  StopKeysOff& operator=(const StopKeysOff&) = delete;

 private:
  DoorIo& io_;
  std::string keys_;
  bool kept_;
};

// Reads FILES.RA by the board's search order. False (after the error text
// and a pause) when it cannot be read.
bool ReadFilesRa(Session& session, std::vector<FilesRecord>& records) {
  const std::string system_path = session.config.RaSystemPath();
  std::string host;
  if (FindBoardFile(session.paths, system_path, kFilesRaName, host) == 0 &&
      ReadFilesRecords(host, records) == 0) {
    return true;
  }
  session.io.WriteLine(kBlack, kLightRed, false, "\a" + system_path + "FILES.RA not found!");
  session.clock.Sleep(kErrorPauseMs);
  return false;
}

// The area's FILES.BBS as a DOS path.
std::string FilesBbsPath(std::string_view area_directory) {
  return WithTrailingBackslash(area_directory) + "FILES.BBS";
}

// Reads an area's FILES.BBS; false when it cannot be read.
bool ReadAreaList(const Session& session, std::string_view area_directory,
                  std::vector<FilesBbsLine>& lines) {
  std::string host;
  if (session.paths.TryResolve(FilesBbsPath(area_directory), host) != 0) return false;
  return ReadFilesBbs(host, lines) == 0;
}

std::int32_t PreviousCallDay(const Session& session) {
  return DayFromText(session.exit_info.LastCallDate(), "MM-DD-YY");
}

// The new files of one FILES.BBS, in its order.
struct NewFile {
  const FilesBbsLine* line;
  AreaFileInfo info;
};

std::vector<NewFile> NewFilesOf(const Session& session, std::string_view area_directory,
                                const std::vector<FilesBbsLine>& lines, std::int32_t since) {
  std::vector<NewFile> found;
  for (const FilesBbsLine& line : lines) {
    if (line.kind != FilesBbsLineKind::kFile) continue;
    std::optional<AreaFileInfo> info = FindAreaFile(session.paths, area_directory, line.file_name);
    if (!info || info->day < since) continue;
    found.push_back({&line, std::move(*info)});
  }
  return found;
}

// Name, size and date of a listed file; the description follows.
void ShowFileColumns(DoorIo& io, const FilesBbsLine& line, const AreaFileInfo& info,
                     int size_colour) {
  io.WriteText(kBlack, kWhite, false, fmt::format("{:<13}", line.file_name));
  io.WriteText(kBlack, size_colour, false, fmt::format("{:>8} ", info.size));
  io.WriteText(kBlack, kLightRed, false, ListingDate(info.day));
}

// Splits a description at spaces; runs of spaces make no empty words.
std::vector<std::string_view> DescriptionWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while ((pos = text.find_first_not_of(' ', pos)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    words.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// The description of the FILES.BBS line in hand, wrapped into a 48-column
// field under column 31; a page end inside it shows the More prompt of
// `area`. Counts the lines it ends.
void ShowDescription(Session& session, const FilesBbsLine& line, int area, LineCounter& counter) {
  DoorIo& io = session.io;
  if (line.description.empty()) {
    io.WriteLine(kBlack, kLightCyan, false, " <No Description Available>");
  } else if (line.description.size() + 1 <= kDescriptionWidth) {
    io.WriteLine(kBlack, kYellow, false, " " + line.description);
  } else {
    std::size_t column = 0;
    for (std::string_view word : DescriptionWords(line.description)) {
      if (word.size() + column > kDescriptionWidth) {
        io.NewLine();
        ++counter.lines;
        if (counter.AtPageEnd()) {
          (void)MorePrompt(session, area);
          counter.lines = 1;
        }
        io.WriteText(kBlack, kYellow, false, std::string(kDescriptionIndent, ' '));
        column = 0;
      }
      io.WriteText(kBlack, kYellow, false, " " + std::string(word));
      column += word.size() + 1;
    }
    io.NewLine();
  }
  ++counter.lines;
}

// "<Press Enter>" at a page end of the new-files scan, erased afterwards.
void PauseAtPageEnd(Session& session, const LineCounter& counter) {
  if (!counter.AtPageEnd()) return;
  WaitForEnter(session);
  std::string erase;
  for (std::size_t i = 0; i < std::string_view("<Press Enter>").size(); ++i) erase += "\b \b";
  session.io.WriteText(kBlack, kLightGrey, false, erase);
}

void CountScanLine(Session& session, LineCounter& counter) {
  ++counter.lines;
  PauseAtPageEnd(session, counter);
}

// Area n of the table when the caller may see it.
const FileArea* VisibleArea(const Session& session, int area) {
  if (!FileAreaTable::IsAreaNumber(area)) return nullptr;
  const FileArea& entry = session.file_areas[area];
  if (!MaySeeFileArea(entry.record, session.Access())) return nullptr;
  return &entry;
}

// One FILES.BBS line of the area listing.
void ShowListingLine(Session& session, const FileArea& area, int area_number,
                     const FilesBbsLine& line, LineCounter& counter) {
  DoorIo& io = session.io;
  if (line.kind == FilesBbsLineKind::kFile && line.file_name.size() <= kListedNameLength) {
    if (std::optional<AreaFileInfo> info =
            FindAreaFile(session.paths, area.directory, line.file_name)) {
      ShowFileColumns(io, line, *info, kLightGreen);
      ShowDescription(session, line, area_number, counter);
      return;
    }
  }
  switch (line.kind) {
    case FilesBbsLineKind::kContinuation:
      io.WriteLine(kBlack, kWhite, false, line.text);
      ++counter.lines;
      break;
    case FilesBbsLineKind::kEmpty:
      io.NewLine();
      ++counter.lines;
      break;
    case FilesBbsLineKind::kFile:
      io.WriteText(kBlack, kLightMagenta, false, line.file_name);
      io.WriteText(kBlack, kLightRed, false, " <MISSING> ");
      if (line.description.empty()) {
        io.WriteLine(kBlack, kLightCyan, false, "<No Description Available>");
        ++counter.lines;
      } else {
        ShowDescription(session, line, area_number, counter);
      }
      break;
  }
}

// Lists area `area_number` page by page with the More prompt.
void ListFileArea(Session& session, int area_number) {
  DoorIo& io = session.io;
  const FileArea* area = VisibleArea(session, area_number);
  if (area == nullptr) return;
  const std::string list_path = FilesBbsPath(area->directory);
  std::string host;
  if (session.paths.TryResolve(list_path, host) != 0 || !FileExists(host)) {
    io.NewLine();
    io.WriteText(kBlack, kLightRed, false, "Attempted to locate ");
    io.WriteLine(kBlack, kWhite, false, list_path);
    io.WriteLine(kBlack, kLightRed, false, "File List not found - Please notify SysOp!");
    WaitForEnter(session);
    return;
  }
  std::vector<FilesBbsLine> lines;
  if (ReadFilesBbs(host, lines) != 0) {
    io.WriteLine(kBlack, kLightRed, false, "\a" + list_path + " not found!");
    session.clock.Sleep(kErrorPauseMs);
    return;
  }
  LineCounter counter{.lines = 1, .screen_length = session.exit_info.ScreenLength()};
  io.ClearScreen();
  for (const FilesBbsLine& line : lines) {
    if (counter.AtPageEnd() && MorePrompt(session, area_number) == 'N') return;
    ShowListingLine(session, *area, area_number, line, counter);
  }
  (void)MorePrompt(session, area_number);
}

void ShowAreaMenu(Session& session) {
  DoorIo& io = session.io;
  io.ClearScreen();
  const std::string board = ProperCase(io.Caller().board_name);
  const int indent = std::max(0, (kTitleWidth - static_cast<int>(board.size())) / 2);
  io.WriteLine(kBlack, kYellow, false,
               std::string(static_cast<std::size_t>(indent), ' ') + "File Areas for " + board);
  io.NewLine();
  bool left = true;
  for (int area = 1; area <= kMaxFileAreas; ++area) {
    const FileArea* entry = VisibleArea(session, area);
    if (entry == nullptr) continue;
    io.WriteText(kBlack, kLightCyan, false, fmt::format("{:>3} ", area));
    if (left) {
      io.WriteText(kBlack, kWhite, false,
                   fmt::format("{:<{}}", entry->record.AreaName(), kLeftColumnWidth));
    } else {
      io.WriteLine(kBlack, kWhite, false, entry->record.AreaName());
    }
    left = !left;
  }
  // An odd count leaves the left column's line open.
  if (!left) io.NewLine();
  io.NewLine();
  io.NewLine();
  io.WriteText(kBlack, kYellow, false, "Area to List ");
  io.WriteText(kBlack, kLightGrey, false, "(");
  io.WriteText(kBlack, kWhite, false, "Enter to Quit");
  io.WriteText(kBlack, kLightGrey, false, ")");
  io.WriteText(kBlack, kLightCyan, false, " ");
}

// The number typed at "Area to List"; 0 for anything that is not one.
int TypedAreaNumber(std::string_view typed) {
  int number = 0;
  const auto [end, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
  if (ec != std::errc{} || end != typed.data() + typed.size()) return 0;
  return number;
}

}  // namespace

void WriteNewFilesDat(Session& session) {
  const std::string last_call = session.exit_info.LastCallDate();
  const std::int32_t since = PreviousCallDay(session);
  const std::string host = session.paths.Resolve(session.work_dir + "\\NEWFILES.DAT");
  // A list from an earlier packet of this call never goes out again.
  ::unlink(host.c_str());

  std::string text = "New Files on " + session.config_ra.SystemName() + " since " + last_call +
                     "\r\n" + std::string(kRuleLength, '-') + "\r\n";
  std::vector<FilesRecord> records;
  // Without FILES.RA there is no list: nothing goes into the packet.
  if (!ReadFilesRa(session, records)) return;

  int count = 0;
  const CallerAccess caller = session.Access();
  for (const FilesRecord& record : records) {
    if (!MaySeeFileArea(record, caller)) continue;
    text += "(" + record.AreaName() + ")\r\n";
    const std::string directory = AreaDirectory(record.AreaPath());
    std::vector<FilesBbsLine> lines;
    if (!ReadAreaList(session, directory, lines)) continue;
    for (const NewFile& file : NewFilesOf(session, directory, lines, since)) {
      text += fmt::format("{:<13}{:<8}  {}\r\n", file.line->file_name, file.info.size,
                          file.line->description);
      ++count;
    }
  }
  text += std::string(kRuleLength, '-') + "\r\nNew Files: " + std::to_string(count) + "\r\n";
  if (count == 0) return;
  ThrowIfFailed(WriteWholeFile(host, text));
}

void ScanNewFiles(Session& session) {
  DoorIo& io = session.io;
  const StopKeysOff no_stop_keys(io);
  io.ClearScreen();
  io.RedrawStatus();
  LineCounter counter{.lines = 0, .screen_length = session.exit_info.ScreenLength()};
  const std::int32_t since = PreviousCallDay(session);
  std::vector<FilesRecord> records;
  if (!ReadFilesRa(session, records)) return;

  int count = 0;
  const CallerAccess caller = session.Access();
  for (std::size_t index = 0; index < records.size(); ++index) {
    const FilesRecord& record = records[index];
    if (!MaySeeFileArea(record, caller)) continue;
    io.WriteLine(kBlack, kLightCyan, false, record.AreaName());
    CountScanLine(session, counter);
    const std::string directory = AreaDirectory(record.AreaPath());
    std::vector<FilesBbsLine> lines;
    if (!ReadAreaList(session, directory, lines)) continue;
    for (const NewFile& file : NewFilesOf(session, directory, lines, since)) {
      ShowFileColumns(io, *file.line, file.info, kLightMagenta);
      // The description counts the file's line itself.
      ShowDescription(session, *file.line, static_cast<int>(index) + 1, counter);
      PauseAtPageEnd(session, counter);
      ++count;
    }
  }
  io.WriteText(kBlack, kLightGreen, false, "New Files: ");
  io.WriteLine(kBlack, kWhite, false, std::to_string(count));
  WaitForEnter(session);
}

void RunFileAreasMenu(Session& session) {
  const StopKeysOff no_stop_keys(session.io);
  for (;;) {
    ShowAreaMenu(session);
    const int area = TypedAreaNumber(session.io.ReadLine(3, false));
    if (area == 0) return;
    ListFileArea(session, area);
  }
}

}  // namespace ostrel

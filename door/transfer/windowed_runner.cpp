// `WindowedRunner` and the archiver runs: a child's output drawn in a window.
#include "door/transfer/windowed_runner.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "door/transfer/child_process.hpp"
#include "door/transfer/dos_command_line.hpp"
#include "platform/ansi_parser.hpp"
#include "platform/dos_error.hpp"

namespace ostrel {
namespace {

// Puts the screen's window, colour, rules and cursor back however the run
// ends.
class ScreenStateGuard {
 public:
  explicit ScreenStateGuard(TextScreen& screen)
      : screen_(screen),
        window_(screen.Window()),
        attribute_(screen.Attribute()),
        rules_(screen.Rules()),
        cursor_(screen.Cursor()) {}
  ~ScreenStateGuard() {
    screen_.SetWindow(window_);
    screen_.SetAttribute(attribute_);
    screen_.SetRules(rules_);
    screen_.MoveCursor(cursor_.column, cursor_.row);
  }
  ScreenStateGuard(const ScreenStateGuard&) = delete;
  ScreenStateGuard& operator=(const ScreenStateGuard&) = delete;

 private:
  TextScreen& screen_;
  Rect window_;
  std::uint8_t attribute_;
  ControlRules rules_;
  Position cursor_;
};

constexpr Rect kArchiverArea{2, 13, 79, 23};
constexpr std::uint8_t kArchiverAttribute = 0x1F;
constexpr std::uint8_t kTitleAttribute = 0x70;
constexpr std::uint8_t kClearedAttribute = 0x0F;

// The names in a host directory.
std::set<std::string> EntriesOf(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

// What an unpacker left in the work directory besides plain files: an
// archive can hold symbolic links (which would let the door read or write
// files elsewhere through them) and directory parts. Whatever new entry is
// not a regular file is removed; a symbolic link is removed itself, never
// followed.
void KeepOnlyPlainFiles(const std::string& dir, const std::set<std::string>& before) {
  for (const std::string& name : EntriesOf(dir)) {
    if (before.contains(name)) continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
}

}  // namespace

bool WindowedRunner::PrepareSwap(std::string_view /*swap_name*/) {
  if (prepared_) return false;
  prepared_ = true;
  return true;
}

std::uint16_t WindowedRunner::RunChild(const std::string& program, std::string_view command_line,
                                       int left, int top, int right, int bottom,
                                       std::uint8_t attribute) {
  if (!prepared_) return 1;

  ScreenStateGuard guard(screen_);
  const Position cursor = screen_.Cursor();
  screen_.SetWindow(Rect{left, top, right, bottom});
  screen_.MoveCursor(cursor.column, cursor.row);  // kept inside the window
  screen_.SetAttribute(attribute);
  screen_.SetRules(ControlRules{.backspace_erases = true, .bell_sounds = false});

  const ChildCommand command = TranslateCommandLine(paths_, command_line, working_dir_);

  ChildProcess child;
  const int err = child.Start(program, command.arguments, command.working_dir);
  if (err != 0) {
    const std::uint16_t dos = ErrnoToDos(err);
    return dos != 0 ? dos : static_cast<std::uint16_t>(kDosFileNotFound);
  }

  AnsiParser parser(screen_, attribute);
  std::string chunk;
  std::string dos_text;
  while (child.ReadOutput(chunk)) {
    // Linux programs end lines with LF alone, which a terminal shows as a
    // new line; in the window LF only moves down, so it is given its CR.
    dos_text.clear();
    for (char c : chunk) {
      if (c == '\n') dos_text += '\r';
      dos_text += c;
    }
    parser.Feed(dos_text);
  }
  exit_code_ = child.Wait().DosCode();
  return 0;
}

std::string CompressCommandLine(const PackerDef& packer, std::string_view work_dir,
                                std::string_view bbs_id) {
  std::string line = packer.PackOptions();
  line += ' ';
  line += work_dir;
  line += '\\';
  line += bbs_id;
  line += ".QWK ";
  line += work_dir;
  line += "\\*.*";
  return line;
}

std::string DecompressCommandLine(const PackerDef& packer, std::string_view reply_dir,
                                  std::string_view bbs_id, std::string_view work_dir) {
  std::string line = packer.UnpackOptions();
  line += ' ';
  line += reply_dir;
  line += bbs_id;
  line += ".REP ";
  line += work_dir;
  line += '\\';
  return line;
}

std::int32_t RunArchiver(TextScreen& screen, const DosPaths& paths, const ArchiverRun& run) {
  const bool compress = run.use == ArchiverUse::kCompress;
  screen.FillRect(kArchiverArea, ' ', kArchiverAttribute);
  screen.DrawFrame(kArchiverArea, FrameStyle::kSingle, compress ? 0x1D : 0x1E,
                   compress ? " Compression Window " : " Uncompress Window ", kTitleAttribute);

  std::int32_t result = 1;
  const std::set<std::string> before = EntriesOf(run.work_dir);
  WindowedRunner runner(screen, paths);
  runner.SetWorkingDirectory(run.work_dir);
  if (!run.program.empty() && runner.PrepareSwap("OSTREL.SWP")) {
    if (runner.RunChild(run.program, run.command_line, 3, 14, 78, 22, kArchiverAttribute) == 0) {
      result = runner.ExitCode();
    }
    runner.ReleaseSwap();
    if (!compress && !run.work_dir.empty()) KeepOnlyPlainFiles(run.work_dir, before);
  }
  screen.FillRect(kArchiverArea, ' ', kClearedAttribute);
  return result;
}

}  // namespace ostrel

// `WindowedRunner` and the archiver runs: a child's output drawn in a window.
#include "door/transfer/windowed_runner.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <span>
#include <filesystem>
#include <set>
#include <system_error>

#include "door/transfer/child_process.hpp"
#include "door/transfer/dos_command_line.hpp"
#include "platform/ansi_parser.hpp"
#include "platform/dos_error.hpp"
#include "platform/unique_fd.hpp"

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

// A child's output drawn in the window through the ANSI parser.
class WindowText {
 public:
  WindowText(TextScreen& screen, std::uint8_t attribute, const std::function<void()>& on_output)
      : parser_(screen, attribute), on_output_(on_output) {}
  void Feed(std::string_view chunk) {
    // Linux programs end lines with LF alone, which a terminal shows as a
    // new line; in the window LF only moves down, so it is given its CR.
    text_.clear();
    for (char c : chunk) {
      if (c == '\n') text_ += '\r';
      text_ += c;
    }
    parser_.Feed(text_);
    if (on_output_) on_output_();
  }

 private:
  AnsiParser parser_;
  const std::function<void()>& on_output_;
  std::string text_;
};

// How long the relay waits for the child before it looks at the line again.
constexpr int kRelaySliceMs = 5;

// Copies bytes between the caller's line and the child's socket until the
// child has closed both its socket and its error output. A lost line
// closes the socket's door side, so that the child sees the end of its
// input and its writes fail, as they would on a dropped modem line.
void RelayUntilEnd(ChildProcess& child, Line& line, UniqueFd door_end, WindowText& window) {
  std::string to_child;  // bytes from the caller the child has not taken yet
  std::array<std::uint8_t, 4096> buffer{};
  bool line_up = true;
  while (child.OutputFd() >= 0 || door_end.Valid()) {
    std::array<pollfd, 2> watch{};
    nfds_t count = 0;
    if (child.OutputFd() >= 0) watch[count++] = pollfd{child.OutputFd(), POLLIN, 0};
    const nfds_t socket_slot = count;
    if (door_end.Valid()) {
      const short events = static_cast<short>(POLLIN | (to_child.empty() ? 0 : POLLOUT));
      watch[count++] = pollfd{door_end.Get(), events, 0};
    }
    const int ready = ::poll(watch.data(), count, line_up ? kRelaySliceMs : -1);
    if (ready < 0 && errno != EINTR) break;

    if (socket_slot > 0 && watch[0].revents != 0) {
      std::string chunk;
      if (child.ReadOutput(chunk)) window.Feed(chunk);
    }
    if (door_end.Valid() && watch[socket_slot].revents != 0) {
      if ((watch[socket_slot].revents & POLLOUT) != 0 && !to_child.empty()) {
        const ssize_t n = ::send(door_end.Get(), to_child.data(), to_child.size(),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) to_child.erase(0, static_cast<std::size_t>(n));
      }
      if ((watch[socket_slot].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t n = ::recv(door_end.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
          if (line_up && line.Write(std::span(buffer.data(), static_cast<std::size_t>(n))) !=
                             LineStatus::kOk) {
            line_up = false;
            to_child.clear();
            ::shutdown(door_end.Get(), SHUT_WR);
          }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          door_end.Reset();  // the child has closed its side
        }
      }
    }
    if (line_up && door_end.Valid() && to_child.empty()) {
      const ReadResult got = line.Read(buffer, 0);
      if (got.status == LineStatus::kOk) {
        to_child.assign(reinterpret_cast<const char*>(buffer.data()), got.count);
      } else if (got.status == LineStatus::kCarrierLost) {
        line_up = false;
        to_child.clear();
        ::shutdown(door_end.Get(), SHUT_WR);
      }
    }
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

  // A relayed line: the child gets one end of a socket pair, the door
  // keeps the other and copies between it and the line.
  UniqueFd door_end;
  UniqueFd child_end;
  ChildStreams streams = streams_;
  if (relay_line_ != nullptr) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      return ErrnoToDos(errno);
    }
    door_end.Reset(pair[0]);
    child_end.Reset(pair[1]);
    streams = ChildStreams{child_end.Get(), child_end.Get()};
  }

  ChildProcess child;
  const int err =
      child.Start(program, command.arguments, command.working_dir, streams, environment_);
  child_end.Reset();  // the child holds its own copy
  if (err != 0) {
    const std::uint16_t dos = ErrnoToDos(err);
    return dos != 0 ? dos : static_cast<std::uint16_t>(kDosFileNotFound);
  }

  WindowText window(screen_, attribute, on_output_);
  if (relay_line_ == nullptr) {
    std::string chunk;
    while (child.ReadOutput(chunk)) window.Feed(chunk);
  } else {
    RelayUntilEnd(child, *relay_line_, std::move(door_end), window);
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

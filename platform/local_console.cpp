// The curses console and the null console.
#include "platform/local_console.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/ascii_case.hpp"
#include "platform/cp437.hpp"

// curses defines macros with common names (move, clear, refresh ...): it comes
// last, and only the w-prefixed functions are used.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace ostrel {

NullConsole::NullConsole(TextScreen& screen) : screen_(screen) { screen_.AddSink(this); }

NullConsole::~NullConsole() { screen_.RemoveSink(this); }

void NullConsole::ScreenChanged(const TextScreen&, const ScreenChange& change) {
  if (change.kind == ScreenChange::Kind::kBell) ++bells_;
}

std::optional<Key> NullConsole::NextKey() {
  if (keys_.empty()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Key> NullConsole::WaitKey(std::chrono::milliseconds) { return NextKey(); }

namespace {

// PC colour order to curses colour numbers (curses follows ANSI order).
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,
                                              COLOR_CYAN,  COLOR_RED,     COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

// How the terminal shows PC colours.
enum class ColourMode {
  kSixteen,  // 16 foregrounds: one pair per attribute (without blink)
  kEight,    // 8 colours: bright foregrounds in bold
  kNone,     // monochrome: a coloured background in reverse, bright in bold
};

class CursesConsole final : public LocalConsole {
 public:
  CursesConsole(TextScreen& screen, Clock& clock, SCREEN* terminal, KeyParserOptions options)
      : screen_(screen), clock_(clock), terminal_(terminal), keys_(options) {
    SetUpTerminal();
    screen_.AddSink(this);
    Present();
  }

  ~CursesConsole() override {
    screen_.RemoveSink(this);
    set_term(terminal_);
    endwin();
    delscreen(terminal_);
  }

  CursesConsole(const CursesConsole&) = delete;
  CursesConsole& operator=(const CursesConsole&) = delete;

  void ScreenChanged(const TextScreen&, const ScreenChange& change) override {
    switch (change.kind) {
      case ScreenChange::Kind::kCells:
        for (int r = change.area.top; r <= change.area.bottom; ++r) {
          for (int c = change.area.left; c <= change.area.right; ++c) Stale(c, r) = true;
        }
        any_stale_ = true;
        break;
      case ScreenChange::Kind::kCursor: break;  // Present always places it
      case ScreenChange::Kind::kBell: ++bells_; break;
    }
  }

  bool HasTerminal() const override { return true; }

  void Present() override {
    if (suspended_) return;
    set_term(terminal_);
    FollowTerminalSize();
    if (any_stale_) DrawStaleCells();
    for (; bells_ > 0; --bells_) beep();
    Position cursor = screen_.Cursor();
    bool on_terminal = cursor.column <= columns_ && cursor.row <= rows_;
    curs_set(screen_.CursorVisible() && on_terminal ? 1 : 0);
    if (on_terminal) wmove(stdscr, cursor.row - 1, cursor.column - 1);
    wrefresh(stdscr);
  }

  int InputFd() const override { return input_closed_ ? -1 : STDIN_FILENO; }

  void ReadInput() override {
    std::array<std::uint8_t, 256> buffer{};
    while (!input_closed_) {
      pollfd pfd{STDIN_FILENO, POLLIN, 0};
      if (poll(&pfd, 1, 0) <= 0 || pfd.revents == 0) return;
      ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
      if (n <= 0) {
        input_closed_ = true;  // the terminal has gone: no more keys, ever
        return;
      }
      KeyTime now = Now();
      for (ssize_t i = 0; i < n; ++i) keys_.Push(buffer[static_cast<std::size_t>(i)], now);
    }
  }

  std::optional<Key> NextKey() override {
    keys_.Tick(Now());
    return keys_.Next();
  }

  std::optional<Key> WaitKey(std::chrono::milliseconds timeout) override {
    Present();
    KeyTime end = Now() + timeout;
    for (;;) {
      ReadInput();
      if (std::optional<Key> key = NextKey()) return key;
      KeyTime now = Now();
      if (now >= end) return std::nullopt;
      // Wake for input, for a pending ESC's deadline, or at the end. A closed
      // input only waits out the time, so that a caller's loop never spins.
      KeyTime wake = end;
      if (std::optional<KeyTime> deadline = keys_.Deadline()) wake = std::min(wake, *deadline);
      auto wait = static_cast<int>(std::max<std::int64_t>((wake - now).count(), 0));
      pollfd pfd{STDIN_FILENO, POLLIN, 0};
      if (poll(&pfd, input_closed_ ? 0 : 1, wait) < 0 && errno != EINTR) return std::nullopt;
    }
  }

  void Suspend() override {
    if (suspended_) return;
    set_term(terminal_);
    def_prog_mode();
    endwin();
    suspended_ = true;
  }

  void Resume() override {
    if (!suspended_) return;
    suspended_ = false;
    set_term(terminal_);
    reset_prog_mode();
    InvalidateAll();
    Present();
  }

 private:
  static constexpr int kCells = kScreenColumns * kScreenRows;

  KeyTime Now() { return KeyTime(clock_.MonotonicMs()); }

  bool& Stale(int column, int row) {
    return stale_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
  }

  void SetUpTerminal() {
    set_term(terminal_);
    raw();  // Ctrl-C and Ctrl-S are keys, not signals or flow control
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // the key parser reads the sequences itself
    scrollok(stdscr, FALSE);
    if (has_colors() && start_color() == OK) {
      if (COLORS >= 16 && COLOR_PAIRS >= 129) {
        mode_ = ColourMode::kSixteen;
        for (int bg = 0; bg < 8; ++bg) {
          for (int fg = 0; fg < 16; ++fg) {
            short curses_fg = static_cast<short>(kPcToCurses[fg & 7] + (fg & 8));
            init_pair(static_cast<short>(1 + bg * 16 + fg), curses_fg, kPcToCurses[bg]);
          }
        }
      } else if (COLORS >= 8 && COLOR_PAIRS >= 65) {
        mode_ = ColourMode::kEight;
        for (int bg = 0; bg < 8; ++bg) {
          for (int fg = 0; fg < 8; ++fg) {
            init_pair(static_cast<short>(1 + bg * 8 + fg), kPcToCurses[fg], kPcToCurses[bg]);
          }
        }
      }
    }
    InvalidateAll();
  }

  void InvalidateAll() {
    stale_.fill(true);
    any_stale_ = true;
    wclear(stdscr);  // the terminal's contents are unknown: start from blank
  }

  // Follows a terminal that was resized: curses learns the new size, and
  // everything is drawn again.
  void FollowTerminalSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
      resizeterm(size.ws_row, size.ws_col);
      InvalidateAll();
    }
    getmaxyx(stdscr, rows_, columns_);
  }

  void DrawStaleCells() {
    int last_row = std::min(rows_, kScreenRows);
    int last_column = std::min(columns_, kScreenColumns);
    for (int r = 1; r <= last_row; ++r) {
      for (int c = 1; c <= last_column; ++c) {
        if (!Stale(c, r)) continue;
        DrawCell(c, r, screen_.At(c, r));
        Stale(c, r) = false;
      }
    }
    any_stale_ = false;
  }

  void DrawCell(int column, int row, Cell cell) {
    int fg = ForegroundOf(cell.attribute);
    int bg = BackgroundOf(cell.attribute);
    attr_t attrs = BlinkOf(cell.attribute) ? A_BLINK : A_NORMAL;
    short pair = 0;
    switch (mode_) {
      case ColourMode::kSixteen: pair = static_cast<short>(1 + bg * 16 + fg); break;
      case ColourMode::kEight:
        pair = static_cast<short>(1 + bg * 8 + (fg & 7));
        if ((fg & 8) != 0) attrs |= A_BOLD;
        break;
      case ColourMode::kNone:
        if (bg != 0) attrs |= A_REVERSE;
        if ((fg & 8) != 0) attrs |= A_BOLD;
        break;
    }
    wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.code)), L'\0'};
    cchar_t ch;
    setcchar(&ch, text, attrs, pair, nullptr);
    // The terminal's last cell reports an error (the cursor cannot move on)
    // but is drawn.
    mvwadd_wch(stdscr, row - 1, column - 1, &ch);
  }

  TextScreen& screen_;
  Clock& clock_;
  SCREEN* terminal_;
  KeyParser keys_;
  ColourMode mode_ = ColourMode::kNone;
  std::array<bool, kCells> stale_{};
  bool any_stale_ = true;
  int bells_ = 0;
  int rows_ = 0;
  int columns_ = 0;
  bool suspended_ = false;
  bool input_closed_ = false;
};

// UTF-8 terminals send typed characters in UTF-8; others are taken to set the
// top bit for Alt.
KeyParserOptions OptionsForLocale() {
  KeyParserOptions options;
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  std::string name = ctype != nullptr ? ctype : "";
  for (char& c : name) c = AsciiLower(c);
  bool utf8 = name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
  options.high_bytes = utf8 ? HighBytes::kUtf8 : HighBytes::kMeta;
  return options;
}

}  // namespace

std::unique_ptr<LocalConsole> OpenLocalConsole(TextScreen& screen, Clock& clock) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return std::make_unique<NullConsole>(screen);
  }
  std::setlocale(LC_CTYPE, "");
  // newterm, unlike initscr, reports a terminal it cannot drive instead of
  // ending the program.
  SCREEN* terminal = newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) return std::make_unique<NullConsole>(screen);
  return std::make_unique<CursesConsole>(screen, clock, terminal, OptionsForLocale());
}

}  // namespace ostrel

// Conference selection (menu command C): the prompt and what each answer
// does, configuring a conference, selecting and deselecting all.
#include "door/session/conf_select.hpp"

#include <charconv>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "door/session/conf_select_page.hpp"
#include "formats/msg_records.hpp"
#include "platform/ascii_case.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// Columns of the right-hand half of a conference page: each mark sits 39 columns to the right of
// its place in the left half (4 becomes 43, 37 becomes 76).
constexpr int kRightShift = 39;

// Only blanks are trimmed; tabs and other characters stay and make ToNumber give 0.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A whole decimal number, else 0.
int ToNumber(std::string_view text) {
  int value = 0;
  // The whole text must be digits (an int also takes a leading minus), so "12a" or "99999999999"
  // gives 0 rather than a partial or clipped value.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// An unsigned 16-bit number; text that is no such number gives 0.
std::uint16_t ToWord(std::string_view text) {
  std::uint16_t value = 0;
  // Out-of-range or signed text gives 0: "70000" and "-1" both become 0.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// The highest message number of `board` in MSGIDX.BBS: the newest entry of
// the board that is not deleted, 0 when there is none. A deleted entry
// carries no number of its own (it reads as -1), so it is passed over.
std::uint16_t HighMsgNumOnBoard(std::span<const MsgIdxRecord> index, int board) {
  // Walks from the newest entry back to the oldest; `i-- > 0` stops cleanly, so an empty index
  // returns 0.
  for (std::size_t i = index.size(); i-- > 0;) {
    if (index[i].Board() == board && index[i].MsgNum() > 0) {
      return static_cast<std::uint16_t>(index[i].MsgNum());
    }
  }
  return 0;
}

// One key for a question inside selection. The answer is the question's
// own: it never becomes the menu's command.
char ReadAnswerKey(DoorIo& io) { return io.ReadKey().Upper(); }

// Keeps the page number and the redraw flag across prompts, so ShowConfPage and RewriteConfEntry
// work from the same page state.
class ConfSelection {
 public:
  explicit ConfSelection(Session& session) : session_(session), io_(session.io) {}

  void Run() {
    // Page 1 is always drawn in full on entry.
    state_.page = 1;
    state_.redraw = true;
    ShowConfPage(session_, state_);
    while (Step()) {
    }
  }

 private:
  int Length() const { return ScreenLength(session_); }

  // One prompt and one answer; false when the answer was empty.
  bool Step() {
    Prompt();
    // At most three characters, so a board number up to 200 or a one-letter command.
    const std::string typed = io_.ReadLine(3, false);
    if (typed.empty()) return false;
    // Any non-empty answer counts as the caller having been through setup, even a page turn.
    session_.conf_setup_pending = false;

    // Commands are matched upper-cased, but the number keeps the trimmed text as typed, which
    // Configure shows as the conference heading.
    const std::string answer = UpperCase(typed);
    if (answer == "S") {
      SelectAll();
    } else if (answer == "D") {
      DeselectAll();
    } else if (answer == "P") {
      PreviousPage();
    } else if (answer == "N") {
      NextPage();
    } else {
      Switch(ToNumber(Trim(answer)), Trim(typed));
    }
    // Runs after every answer, page turns included, so OSUSER.DAT is rewritten on each one.
    CleanUp();
    return true;
  }

  void Prompt() {
    // A full redraw rewrites the legend and prompt rows. Otherwise, under ANSI, only the
    // three-character answer field is blanked, and the three backspaces leave the cursor at its
    // start. Without ANSI and without a redraw, nothing is written.
    if (state_.redraw) {
      BlankRows(io_, 3, Length() - 7);
      for (auto [mark, text] : {std::pair{"* ", "All mail    "},
                                std::pair{"@ ", "Your mail & mail to All    "},
                                std::pair{"# ", "Your mail only"}}) {
        io_.WriteText(kBlack, kLightGreen, false, mark);
        io_.WriteText(kBlack, kLightGrey, false, "= ");
        io_.WriteText(kBlack, kLightMagenta, false, text);
      }
      io_.NewLine();
      for (auto [letter, text] : {std::pair{"S", "elect All, "}, std::pair{"D", "eselect All, "},
                                  std::pair{"N", "ext Page, "}, std::pair{"P", "revious Page"}}) {
        io_.WriteText(kBlack, kLightCyan, false, "(");
        io_.WriteText(kBlack, kLightGreen, false, letter);
        io_.WriteText(kBlack, kLightCyan, false, ")");
        io_.WriteText(kBlack, kWhite, false, text);
      }
      io_.NewLine();
      io_.WriteText(kBlack, kYellow, false, "Toggle which Conference? ");
      io_.WriteText(kBlack, kLightCyan, false, "(");
      io_.WriteText(kBlack, kLightGrey, false, "ENTER to Exit");
      io_.WriteText(kBlack, kWhite, false, ") ");
    } else if (io_.Ansi()) {
      // Only the last answer goes.
      io_.MoveCursor(Length() - 5, 42);
      io_.WriteText(kBlack, kWhite, false, "   \b\b\b");
    }
  }

  // Shows the page again: in place for ANSI, on a cleared screen otherwise.
  void ShowPage() { ShowConfPage(session_, state_); }

  void PreviousPage() {
    // On page 1 under ANSI nothing moves; redraw stays false, so the next prompt only clears the
    // answer field.
    state_.redraw = !io_.Ansi();
    if (state_.page > 1) {
      --state_.page;
      ShowPage();
    } else if (!io_.Ansi()) {
      ShowPage();
    }
  }

  void NextPage() {
    // The page advances only when ConfPageStart gives a non-zero value for the next page;
    // otherwise the current page stays, and only a non-ANSI screen is redrawn.
    if (state_.page >= kConfPages) return;
    if (ConfPageStart(session_, state_.page + 1) != 0) {
      ++state_.page;
      state_.redraw = !io_.Ansi();
      ShowPage();
    } else if (io_.Ansi()) {
      state_.redraw = false;
    } else {
      state_.redraw = true;
      ShowPage();
    }
  }

  // The caller typed a conference number (0 for text that is none).
  void Switch(int board, std::string_view as_typed) {
    // Example: an unselected board the caller may not read stays unselected (SetSelected with
    // false) and the method returns without touching the screen.
    DoorUser& user = session_.user;
    const bool may_read = CallerMayRead(session_, board);
    // A required conference that is already selected stays selected, so typing its number goes
    // straight to Configure.
    if (user.Selected(board)) {
      if (!IsRequiredConference(session_, board)) user.SetSelected(board, false);
    } else {
      user.SetSelected(board, may_read);
    }
    if (!may_read) return;
    // A selected board without a name is neither configured nor redrawn.
    if (user.Selected(board)) {
      if (!session_.boards[board].name.empty()) Configure(board, as_typed);
      return;
    }
    if (io_.Ansi()) {
      state_.redraw = false;
      RewriteConfEntry(session_, board);
    } else {
      ShowPage();
    }
  }

  // Mode, last-read pointer and own messages of a conference just chosen.
  void Configure(int board, std::string_view as_typed) {
    DoorUser& user = session_.user;
    MessageBase& base = *session_.message_base;
    const int length = Length();
    // Configure writes over the prompt rows, so the next prompt must draw them again.
    state_.redraw = true;
    const MsgInfoRecord info = base.ReadInfo();
    BlankRows(io_, 3, length - 7);

    io_.WriteText(kBlack, kLightCyan, false, "Conference ");
    io_.WriteText(kBlack, kYellow, false, as_typed);
    io_.WriteText(kBlack, kLightCyan, false, " contains ");
    io_.WriteText(kBlack, kWhite, false, std::to_string(info.TotalOnBoard(board)));
    io_.WriteLine(kBlack, kLightCyan, false, " messages");

    // The high message number is looked up whether or not it is shown: it
    // limits the pointer entered below. Shown, it also sets a new caller's
    // starting pointer; not shown, it counts as 0 there.
    std::uint16_t shown_high = 0;
    if (session_.config.ShowMsgCounts()) io_.WriteText(kBlack, kLightMagenta, true, "WAIT!");
    // Reads the whole index every time, even when the count is not shown, because `high` caps the
    // pointer entered below.
    const std::uint16_t high = HighMsgNumOnBoard(base.ReadIndex(), board);
    if (session_.config.ShowMsgCounts()) {
      shown_high = high;
      io_.WriteText(kBlack, kLightMagenta, true, "\b\b\b\b\b");
      io_.WriteText(kBlack, kLightCyan, false, "High message number is ");
      io_.WriteLine(kBlack, kWhite, false, std::to_string(shown_high));
    }

    io_.WriteText(kBlack, kLightCyan, false, "Your last message read is ");
    const int subtract = session_.config.NewUserSubtract();
    // Example: shown_high 500 and subtract 100 give a start of 400. The pointer is raised to 400
    // only if it is lower, and never lowered. With ShowMsgCounts off, shown_high is 0 and nothing
    // changes.
    if (session_.new_door_user && subtract > 0 && shown_high > subtract) {
      const auto start = static_cast<std::uint16_t>(shown_high - subtract);
      if (session_.last_read.LastRead(board) < start) session_.last_read.SetLastRead(board, start);
    }
    io_.WriteLine(kBlack, kWhite, false, std::to_string(session_.last_read.LastRead(board)));

    // Required conferences skip the question and take mode '2', all mail.
    char mode = '2';
    if (!IsRequiredConference(session_, board)) {
      io_.WriteLine(kBlack, kLightRed, false, "Configure Conference for ");
      for (auto [digit, text] : {std::pair{"1", " Your mail and mail to ALL or "},
                                 std::pair{"2", " All mail or "},
                                 std::pair{"3", " Your mail only? "}}) {
        io_.WriteText(kBlack, kYellow, false, "(");
        io_.WriteText(kBlack, kWhite, false, digit);
        io_.WriteText(kBlack, kYellow, false, ")");
        io_.WriteText(kBlack, kLightGreen, false, text);
      }
      mode = ReadAnswerKey(io_);
      // Keys that are no characters are not echoed.
      const std::string echo = static_cast<std::uint8_t>(mode) >= 0x20 ? std::string(1, mode) : "";
      io_.WriteLine(kBlack, kWhite, false, echo);
    }
    // '1' clears both flags; '3' sets personal-only but leaves all-mail as it was; any other key,
    // '2' included, sets all-mail and leaves personal-only as it was.
    if (mode == '1') {
      user.SetAllMail(board, false);
      user.SetPersonalOnly(board, false);
    } else if (mode == '3') {
      user.SetPersonalOnly(board, true);
    } else {
      user.SetAllMail(board, true);
    }

    BlankRows(io_, 1, length - 4);
    // Keys typed ahead during the mode question are dropped so they do not end up in the pointer.
    io_.PurgeInput();
    io_.WriteText(kBlack, kYellow, false, "Input New Pointer [");
    io_.WriteText(kBlack, kLightRed, false, "Enter");
    io_.WriteText(kBlack, kYellow, false, "] for no change: ");
    const std::string entered = io_.ReadLine(5, false);
    // Enter keeps the current pointer; text that is no number gives 0. The result is then capped:
    // with high 350, "400" becomes 350.
    std::uint16_t pointer =
        entered.empty() ? session_.last_read.LastRead(board) : ToWord(Trim(entered));
    if (pointer > high) pointer = high;
    session_.last_read.SetLastRead(board, pointer);
    // The new pointer goes to the message base at once for the caller's user record, not only at
    // the end of the call.
    base.WriteLastRead(session_.exit_info.UserRecord(), session_.last_read);
    session_.packet.highest_read = pointer;

    BlankRows(io_, 2, length - 4);
    io_.WriteText(kBlack, kYellow, false,
                  "Do you want to receive your own messages in this conference (y/N)? ");
    // Only Y (either case, since the key is upper-cased) turns own mail on; any other key turns it
    // off.
    user.SetOwnMail(board, ReadAnswerKey(io_) == 'Y');

    if (io_.Ansi()) {
      BlankRows(io_, 2, length - 4);
      RewriteConfEntry(session_, board);
    } else {
      ShowPage();
    }
  }

  // Each board is selected, with all-mail set, exactly when the caller may read it and it has a
  // name; personal-only is cleared everywhere.
  void SelectAll() {
    DoorUser& user = session_.user;
    state_.redraw = !io_.Ansi();
    for (int board = 1; board <= kMaxBoards; ++board) {
      const bool take = CallerMayRead(session_, board) && !session_.boards[board].name.empty();
      user.SetSelected(board, take);
      user.SetAllMail(board, take);
      user.SetPersonalOnly(board, false);
    }
    BlankRows(io_, 1, Length() - 4);
    io_.WriteText(kBlack, kLightCyan, false,
                  "Do you want to receive your own messages in all conferences (y/N)? ");
    const bool own = ReadAnswerKey(io_) == 'Y';
    // The own-mail answer is applied to all boards, unselected ones too.
    for (int board = 1; board <= kMaxBoards; ++board) user.SetOwnMail(board, own);
    BlankRows(io_, 1, Length() - 4);
    if (!io_.Ansi()) {
      ShowPage();
      return;
    }
    const TextScreen& screen = io_.Screen();
    // Under ANSI the marks are redrawn from what the screen already shows, rows 3 to Length - 9 in
    // both halves. A blank at column 3 + shift skips that entry, and Y is written at column 37
    // only where column 36 holds a character.
    for (int row = 3; row <= Length() - 9; ++row) {
      for (int shift : {0, kRightShift}) {
        if (screen.At(3 + shift, row).code == ' ') continue;
        io_.MoveCursor(row, 4 + shift);
        io_.WriteText(kBlack, kLightGreen, false, "*");
        const bool mark = own && screen.At(36 + shift, row).code != ' ';
        io_.MoveCursor(row, 37 + shift);
        io_.WriteText(kBlack, kYellow, false, mark ? "Y" : " ");
      }
    }
  }

  // Required conferences keep all four switches; every other board has them cleared.
  void DeselectAll() {
    DoorUser& user = session_.user;
    state_.redraw = !io_.Ansi();
    for (int board = 1; board <= kMaxBoards; ++board) {
      if (IsRequiredConference(session_, board)) continue;
      user.SetSelected(board, false);
      user.SetAllMail(board, false);
      user.SetPersonalOnly(board, false);
      user.SetOwnMail(board, false);
    }
    if (!io_.Ansi()) {
      ShowPage();
      return;
    }
    const TextScreen& screen = io_.Screen();
    for (int row = 3; row <= Length() - 9; ++row) {
      for (int shift : {0, kRightShift}) {
        // An entry with 'F' at column 38 + shift keeps its marks on screen.
        if (screen.At(38 + shift, row).code == 'F') continue;
        io_.MoveCursor(row, 4 + shift);
        io_.WriteText(kBlack, kLightGreen, false, " ");
        io_.MoveCursor(row, 37 + shift);
        io_.WriteText(kBlack, kYellow, false, " ");
      }
    }
  }

  // After every answer: no board the caller may not read stays selected,
  // every required one is, and the record goes back to OSUSER.DAT.
  void CleanUp() {
    // Per board, the read check deselects first, then ForceRequiredConference is applied, so the
    // rewrite below stores the result of both.
    for (int board = 1; board <= kMaxBoards; ++board) {
      if (!CallerMayRead(session_, board)) session_.user.SetSelected(board, false);
      ForceRequiredConference(session_, board);
    }
    DoorUserFile(session_.user_file_path).Rewrite(session_.user_index, session_.user);
  }

  Session& session_;
  DoorIo& io_;
  ConfSelectState state_;
};

}  // namespace

void RunConferenceSelection(Session& session) { ConfSelection(session).Run(); }

}  // namespace ostrel

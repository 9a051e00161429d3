// The conference list of menu command C: the page of two-column entries,
// the blanking of prompt lines and the rewriting of one entry in place.
//
// A page lists the conferences the caller may read, two to a line, from
// row 3 on. Columns of a left entry: number 1-3, mode mark 4, name 5-31,
// last-read pointer 32-36, own-mail mark 37, required mark 38; a right
// entry is the same shifted by 39 (number 40-42, mark 43, name 44-70,
// pointer 71-75, own mail 76, required 77). An ANSI caller's screen is
// kept between answers, and the door finds its entries again by reading
// the local screen back: it shows exactly what the caller was sent.
#pragma once

#include <string>

#include "door/session/session.hpp"

namespace ostrel {

// Pages of the list; page 1 always starts with board 1.
inline constexpr int kConfPages = 8;

// What selection works with besides the session: the page shown and
// whether the next prompt is written in full (legend included).
struct ConfSelectState {
  int page = 1;
  bool redraw = true;
};

// Lines of the list between its two rules: the caller's screen length
// less 11 (two entries per line).
[[nodiscard]] int ConfEntryLines(const Session& session);
// The caller's screen length as the drop files give it.
[[nodiscard]] int ScreenLength(const Session& session);

// True when `board` is one of the conferences every caller must take.
[[nodiscard]] bool IsRequiredConference(const Session& session, int board);
// A required conference is selected, with all mail, never personal only.
void ForceRequiredConference(Session& session, int board);
// The board access rule for the caller on `board` (any number; outside
// 1..200 nothing is allowed).
[[nodiscard]] bool CallerMayRead(const Session& session, int board);

// The first board listed on `page` (2..8); 0 = not known yet.
[[nodiscard]] int& ConfPageStart(Session& session, int page);

// ANSI only: `count` rows from `row` on are blanked (80 blanks in white
// each) and the cursor is left at column 1 of `row`.
void BlankRows(DoorIo& io, int count, int row);

// Writes the page `state.page` from the top of the screen (ANSI) or on a
// cleared screen, records where the next page starts and forces required
// conferences on the way.
void ShowConfPage(Session& session, const ConfSelectState& state);

// ANSI: finds the entry of `board` on rows 3 to 15 of the local screen and
// writes its mode mark, pointer, own-mail and required marks again. An
// entry not found is left alone.
void RewriteConfEntry(Session& session, int board);

}  // namespace ostrel

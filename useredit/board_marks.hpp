// The four marks of the board selection window: how one board of a
// `DoorUser` record is shown to the sysop, and how the marks are stored
// back. The marks are working copies; the record holds the truth.
#pragma once

#include "formats/door_user.hpp"

namespace ostrel {

// One mark per field of the window; true shows the small square (CP437
// 254), false shows "-".
struct BoardMarks {
  bool mail_to_you = false;
  bool mail_to_all = false;
  bool all_mail = false;
  bool mail_from_you = false;
  bool operator==(const BoardMarks&) const = default;
};

// The marks for board `board` of `user`:
//   Selected off                         -> none of the first three
//   Selected, PersonalOnly on            -> Mail To You
//   Selected, AllMail on (PersonalOnly off) -> All Mail
//   Selected, both off                   -> Mail To You and Mail To All
// Mail From You shows OwnMail.
[[nodiscard]] BoardMarks LoadBoardMarks(const DoorUser& user, int board);

// Stores the marks into board `board` of `user`, as after leaving any field
// of the window: OwnMail from Mail From You; Mail To All brings Mail To You
// with it (the working copy in `marks` changes too, so the window shows
// it); then
//   no mark of the first three -> not selected, AllMail, PersonalOnly and
//                                 OwnMail all off
//   All Mail                   -> selected, all mail
//   Mail To You and Mail To All-> selected, mail to the caller and to ALL
//   Mail To You alone          -> selected, personal only
void StoreBoardMarks(DoorUser& user, int board, BoardMarks& marks);

}  // namespace ostrel

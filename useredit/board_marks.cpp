// The board selection marks: loading them from a record and storing them.
#include "useredit/board_marks.hpp"

namespace ostrel {

BoardMarks LoadBoardMarks(const DoorUser& user, int board) {
  BoardMarks marks;
  marks.mail_from_you = user.OwnMail(board);
  switch (user.ScanModeOf(board)) {
    case ScanMode::kNotSelected:
      break;
    case ScanMode::kPersonalOnly:
      marks.mail_to_you = true;
      break;
    case ScanMode::kAllMail:
      marks.all_mail = true;
      break;
    case ScanMode::kPersonalAndAll:
      marks.mail_to_you = true;
      marks.mail_to_all = true;
      break;
  }
  return marks;
}

void StoreBoardMarks(DoorUser& user, int board, BoardMarks& marks) {
  user.SetOwnMail(board, marks.mail_from_you);
  if (marks.mail_to_all) marks.mail_to_you = true;

  // The three flags are written outright (not through SetScanMode), so that
  // an unselected board also has AllMail and PersonalOnly off on disk.
  auto put = [&](bool selected, bool all_mail, bool personal_only) {
    user.SetSelected(board, selected);
    user.SetAllMail(board, all_mail);
    user.SetPersonalOnly(board, personal_only);
  };
  if (marks.all_mail) {
    put(true, true, false);
  } else if (marks.mail_to_all) {
    put(true, false, false);
  } else if (marks.mail_to_you) {
    put(true, false, true);
  } else {
    put(false, false, false);
    user.SetOwnMail(board, false);
  }
}

}  // namespace ostrel

// The board selection flow of the user editor: the board pick list, and for
// a picked board the window of four marks that edit that board's scan mode
// in the shown record.
#pragma once

#include "formats/door_user.hpp"
#include "platform/ui_context.hpp"
#include "platform/ui_pick_list.hpp"
#include "useredit/board_names.hpp"

namespace ostrel {

class BoardSelection {
 public:
  // `names` gives the pick-list texts; the pick list keeps its selection
  // from one flow to the next.
  BoardSelection(UiContext& ui, BoardNames& names);

  // Enter on "Board Selections": MESSAGES.RA is opened again from its start
  // (a failure shows "ERROR: Unable to open " + its path in the message
  // window and ends the flow, the record unchanged); then boards are picked
  // and edited until ESC leaves the pick list. Every mark that is left is
  // stored into `user` at once.
  void Run(DoorUser& user);

 private:
  void EditBoard(DoorUser& user, int board);

  UiContext& ui_;
  BoardNames& names_;
  PickList pick_list_;
};

}  // namespace ostrel

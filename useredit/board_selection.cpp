// The board pick list and the "Board Selection Options" window.
#include "useredit/board_selection.hpp"

#include "platform/ui_entry_screen.hpp"
#include "platform/ui_message.hpp"
#include "useredit/board_marks.hpp"

namespace ostrel {

namespace {

constexpr int kItemWidth = 40;

}  // namespace

// The item-text callback holds `names` by reference and asks it on every draw, so the list shows
// whatever the last TryReload loaded. The BoardNames object must outlive this BoardSelection.
BoardSelection::BoardSelection(UiContext& ui, BoardNames& names)
    : ui_(ui),
      names_(names),
      pick_list_(ui, PickListOptions{
                         .window = WindowOptions{.inside = Rect{5, 3, 45, 22},
                                                 .header = " Pick Board ",
                                                 .footer = " ESC=Exit "},
                         .item_count = kMaxBoards,
                         .item_width = kItemWidth,
                         .item_text = [&names](int board) { return names.ItemText(board); },
                     }) {}

void BoardSelection::Run(DoorUser& user) {
  // The reload comes before the pick list opens, so a failure leaves nothing to close.
  if (names_.TryReload() != 0) {
    ShowMessageWindow(ui_, "ERROR: Unable to open " + names_.Path().dos_path);
    return;
  }
  // Each picked board is edited, and then the pick list is processed again. The loop ends when
  // Process gives no board.
  while (std::optional<int> board = pick_list_.Process()) {
    EditBoard(user, *board);
  }
  pick_list_.Close();
}

void BoardSelection::EditBoard(DoorUser& user, int board) {
  // `marks` is a local that the toggle bindings and the post-edit callback both reach by
  // reference. It must stay alive until the window closes, which it does, since both end with this
  // call.
  BoardMarks marks = LoadBoardMarks(user, board);
  EntryScreenOptions options{
      .window = WindowOptions{.inside = Rect{51, 11, 75, 14},
                              .header = " Board Selection Options "},
      // Whatever field was left, the whole set of marks is stored, and the
      // window shows what storing made of them ("Mail To All" brings "Mail
      // To You" along).
      .post_edit =
          [&](EntryScreen& screen, int) {
            // The marks are stored after every field edit, not once on exit, so a field left by
            // ESC is already in `user`.
            StoreBoardMarks(user, board, marks);
            screen.Redraw();
          },
  };
  EntryScreen window(ui_, std::move(options));
  struct Row {
    const char* label;
    bool* mark;
  } rows[] = {
      {"  Mail To You", &marks.mail_to_you},
      {"  Mail To All", &marks.mail_to_all},
      {"     All Mail", &marks.all_mail},
      {"Mail From You", &marks.mail_from_you},
  };
  // The four toggles take rows 1 to 4 of the window, each with its label at column 5 and its value
  // at column 19.
  int row = 1;
  for (const Row& r : rows) {
    window.AddField(ToggleField{.row = row,
                                .column = 19,
                                .value = BindTo(*r.mark),
                                .label = FieldLabel{r.label, row, 5}});
    ++row;
  }
  window.Open();
  for (;;) {
    EntryCommand command = window.Process();
    // Every other command keeps the window open.
    if (command == EntryCommand::kEscape || command == EntryCommand::kDone) break;
  }
  window.Close();
}

}  // namespace ostrel

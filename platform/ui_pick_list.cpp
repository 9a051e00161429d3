// A scrolling pick list of numbered items.
#include "platform/ui_pick_list.hpp"

#include <algorithm>

namespace ostrel {

// Shows item_count items in a window whose inside height sets how many rows are visible, keeping
// selected_ and top_ (both counted from 1) so the bar stays in view. Select clamps to the items
// and calls KeepInView, which scrolls top_ just far enough and never past the last full page. Draw
// asks the callbacks for each shown item's mark and text every time. Process loops drawing and
// reading keys until Enter or Esc, and leaves the window open.
PickList::PickList(UiContext& ui, PickListOptions options)
    : ui_(ui), options_(std::move(options)), window_(ui, options_.window) {}

// At least one row, so a window with no inside height still shows the bar and scrolls by one.
int PickList::Rows() const { return std::max(1, options_.window.inside.Height()); }

void PickList::Select(int item) {
  if (options_.item_count <= 0) return;
  selected_ = std::clamp(item, 1, options_.item_count);
  KeepInView();
}

void PickList::KeepInView() {
  int rows = Rows();
  if (selected_ < top_) top_ = selected_;
  if (selected_ > top_ + rows - 1) top_ = selected_ - rows + 1;
  // E.g. 10 rows, 25 items, selection 25: top_ becomes 25 - 10 + 1 = 16, which last_top 16 allows;
  // with 5 items last_top is 1, so the list never scrolls.
  int last_top = std::max(1, options_.item_count - rows + 1);
  top_ = std::clamp(top_, 1, last_top);
}

void PickList::Draw() {
  if (!window_.IsOpen()) window_.Open();
  int width = options_.item_width > 0 ? options_.item_width : window_.Inside().Width();
  for (int row = 1; row <= Rows(); ++row) {
    int item = top_ + row - 1;
    std::string text;
    if (item <= options_.item_count) {
      if (options_.is_marked) {
        // The mark takes one of the width columns, so the item text is cut one column earlier.
        text += options_.is_marked(item) ? static_cast<char>(options_.mark) : ' ';
      }
      text += options_.item_text ? options_.item_text(item) : std::string();
    }
    // Rows past the last item become blanks of the full width, wiping what an earlier scroll
    // position left there.
    text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
    bool bar = item == selected_ && item <= options_.item_count;
    window_.PutText(row, 1, text, bar ? ui_.colours.bar : window_.Colour());
  }
  Position at = window_.ToScreen(selected_ - top_ + 1, 1);
  ui_.screen.MoveCursor(at.column, at.row);
}

std::optional<int> PickList::Process() {
  if (!window_.IsOpen()) window_.Open();
  if (options_.item_count <= 0) {
    Draw();
    return std::nullopt;
  }
  // Brings a selection kept from an earlier Process into view before the first draw.
  Select(selected_);
  for (;;) {
    Draw();
    Key key = ui_.ReadKey();
    int page = Rows();
    switch (key.code) {
      case KeyCode::kEscape:
        return std::nullopt;
      case KeyCode::kEnter:
        return selected_;
      case KeyCode::kUp:
        Select(selected_ - 1);
        break;
      case KeyCode::kDown:
        Select(selected_ + 1);
        break;
      case KeyCode::kPageUp:
        // The view moves first and Select then pulls top_ back into range; e.g. 10 rows, top 1,
        // selection 4: PgDn gives top 11, selection 14, capped by KeepInView at the last full
        // page.
        top_ = std::max(1, top_ - page);
        Select(selected_ - page);
        break;
      case KeyCode::kPageDown:
        top_ = top_ + page;
        Select(selected_ + page);
        break;
      case KeyCode::kHome:
        Select(1);
        break;
      case KeyCode::kEnd:
        Select(options_.item_count);
        break;
      default:
        // Space flips a mark only when toggle_mark is set; the next Draw shows it because
        // is_marked is asked again. Any other key beeps.
        if (key.code == KeyCode::kChar && key.value == ' ' && options_.toggle_mark) {
          options_.toggle_mark(selected_);
        } else {
          ui_.Beep();
        }
        break;
    }
  }
}

void PickList::Close() { window_.Close(); }

}  // namespace ostrel

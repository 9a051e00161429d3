// A framed, scrolling list of numbered items whose texts come from a
// callback, from which the user picks one.
//
// Items are numbered 1..item_count. The list asks for an item's text each time
// it draws it (so it always shows what the file holds now). A bar shows the
// selected item; the list scrolls to keep it in view. Keys:
//   Up/Down           previous / next item (no wrap)
//   PgUp/PgDn         one window height up / down
//   Home/End          first / last item
//   Enter             pick the selected item
//   Esc               quit without a pick
//   Space             flip the selected item's mark (when `toggle_mark` is set)
// Each item is shown in `item_width` columns, cut or padded with blanks, with
// a mark character before it when `is_marked` is set.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui_context.hpp"
#include "platform/ui_window.hpp"

namespace ostrel {

struct PickListOptions {
  WindowOptions window;
  int item_count = 0;
  int item_width = 0;  // the window's width when 0
  std::function<std::string(int item)> item_text;
  // Optional marks: shown as `mark` before the text when is_marked(item).
  std::function<bool(int item)> is_marked{};
  std::function<void(int item)> toggle_mark{};
  std::uint8_t mark = 251;  // a check mark
};

class PickList {
 public:
  PickList(UiContext& ui, PickListOptions options);
  PickList(const PickList&) = delete;
  PickList& operator=(const PickList&) = delete;

  // Opens the window when needed and lets the user choose. Returns the
  // picked item (1..count), or nullopt on Esc or for an empty list. The
  // window stays open and the selection is kept for the next Process.
  std::optional<int> Process();
  void Close();
  [[nodiscard]] bool IsOpen() const { return window_.IsOpen(); }

  [[nodiscard]] int Selected() const { return selected_; }
  // The first item shown.
  [[nodiscard]] int Top() const { return top_; }
  void Select(int item);
  void Draw();

 private:
  [[nodiscard]] int Rows() const;
  void KeepInView();

  UiContext& ui_;
  PickListOptions options_;
  UiWindow window_;
  int selected_ = 1;
  int top_ = 1;
};

}  // namespace ostrel

// The editor's one-line help window.
#include "confedit/help_bar.hpp"

namespace ostrel {

HelpBar::HelpBar(UiContext& ui, Rect row, int width)
    : window_(ui, WindowOptions{.inside = row, .framed = false, .colour = ui.colours.help}),
      width_(width) {}

void HelpBar::Show(std::string_view text) {
  window_.Open();  // an open window is only blanked again
  window_.PutCentred(1, text, width_);
}

}  // namespace ostrel

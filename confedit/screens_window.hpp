// The screens window: the welcome, news and goodbye screens and the 30
// bulletins, each a DOS path and name without extension.
//
// Field numbers: 0 welcome, 1 news, 2 goodbye, 3..32 bulletins 1..30.
#pragma once

#include "confedit/editor_context.hpp"

namespace ostrel {

// Processes the screens window once.
void RunScreensWindow(EditorContext& editor);

}  // namespace ostrel

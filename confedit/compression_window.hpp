// The compression window: the three compression methods (external
// archivers), with F1 loading the default methods and a program-path check
// on the program names.
//
// Field numbers: method k (1..3) has fields 5 (k - 1) + 0..4: Name,
// PackProgram, UnpackProgram, PackOptions, UnpackOptions.
#pragma once

#include "confedit/editor_context.hpp"

namespace ostrel {

// Processes the compression window once.
void RunCompressionWindow(EditorContext& editor);

}  // namespace ostrel

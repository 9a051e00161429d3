// The protocol windows: a selector with two nested fields leading to the
// built-in protocol switches and to the four external protocols (with F1
// loading the default DSZ protocols and a program-path check on the program
// names).
//
// External protocol window field numbers: protocol k (1..4) has fields
// 4 (k - 1) + 0..3: Name, Program, SendCmd, ReceiveCmd.
#pragma once

#include "confedit/editor_context.hpp"

namespace ostrel {

// Processes the selector until ESC, the done command or an error; Enter on
// one of its fields opens that window and then the selector again.
void RunProtocolSelector(EditorContext& editor);

void RunBuiltInProtocolWindow(EditorContext& editor);
void RunExternalProtocolWindow(EditorContext& editor);

}  // namespace ostrel

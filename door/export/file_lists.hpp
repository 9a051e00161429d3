// The board's file areas for the caller: the file-areas menu with its area
// listing (menu command F), the new-files scan on screen (menu command N)
// and NEWFILES.DAT in the packet.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// Writes WorkDir\NEWFILES.DAT with the files that arrived since the
// caller's previous call; leaves nothing when there is none.
void WriteNewFilesDat(Session& session);

// Menu command N.
void ScanNewFiles(Session& session);

// Menu command F.
void RunFileAreasMenu(Session& session);

}  // namespace ostrel

#include "door/export/file_lists.hpp"

namespace ostrel {

void WriteNewFilesDat(Session&) {}
void ScanNewFiles(Session&) {}
void RunFileAreasMenu(Session&) {}

}  // namespace ostrel

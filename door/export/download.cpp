#include "door/export/download.hpp"

namespace ostrel {

void DownloadPacket(Session&) {}

}  // namespace ostrel

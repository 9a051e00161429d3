#include "door/export/file_flags.hpp"

namespace ostrel {

void WriteDownloadList(Session&) {}

}  // namespace ostrel

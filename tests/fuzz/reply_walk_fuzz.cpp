// Fuzz target: the walk through a reply packet's .MSG file. Whatever the
// bytes, the walk ends (no endless loop on a BlockCount of 0), never reads
// past the file, and hands out only replies whose text is exactly their
// BlockCount - 1 blocks.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/reply/reply_walk.hpp"

namespace {

// The bytes as a file the walk can open by name.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("replies", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::string Fill(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) {
      std::abort();
    }
    return "/proc/self/fd/" + std::to_string(fd_);
  }

 private:
  int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  const std::string path = file.Fill(data, size);
  const std::int64_t blocks = static_cast<std::int64_t>(size / ostrel::kQwkBlockSize);
  std::int64_t next_block = 2;
  const ostrel::ReplyWalkResult result = ostrel::WalkReplies(
      path, [&](const ostrel::QwkReply& reply, ostrel::ReplyCounts& counts) {
        const std::uint32_t count = reply.header.BlockCount();
        if (reply.header_block != next_block || count == 0 ||
            reply.text.size() != (count - 1) * ostrel::kQwkBlockSize ||
            reply.header_block + count - 1 > blocks) {
          std::abort();
        }
        next_block += count;
        ++counts.normal;
      });
  if (result.damaged_block != 0 && result.damaged_block != next_block) std::abort();
  if (result.taken > blocks) std::abort();
  return 0;
}

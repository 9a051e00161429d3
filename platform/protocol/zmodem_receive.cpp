// The Zmodem receiver: invites the sender (ZRINIT), takes each offered file
// (ZFILE) into the receive directory, asks for its data from the right
// place (ZRPOS), checks every subpacket, asks again from the last good byte
// after damage, and closes the file at a ZEOF that matches what it holds.
//
// What always holds for a file in transfer: the bytes on disk (plus those
// waiting in the write buffer) are exactly the file's first `held_` bytes,
// each from a subpacket whose check was good.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/protocol/zmodem.hpp"
#include "platform/protocol/zmodem_link.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel {
namespace {

using zmodem::Header;
using zmodem::HeaderRead;
using zmodem::InputStatus;
using zmodem::SubpacketRead;

// Errors in a row (no good subpacket between them) before the receiver
// gives up.
constexpr int kMaxErrorsInRow = 20;
// How long the receiver waits for the sender's "OO" after the last ZFIN.
constexpr std::int64_t kGoodbyeWaitMs = 500;
// How long a ZRPOS may go unanswered once the sender has shown that it did
// not see it (a ZEOF at the wrong place).
constexpr std::int64_t kResendWaitMs = 1'000;

// A received file being written: buffered, so that the disk sees large
// writes, never small ones per subpacket.
class TargetFile {
 public:
  TargetFile() { pending_.reserve(kChunk); }
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;
  ~TargetFile() { (void)Flush(); }

  // Opens `path` (never through a symbolic link). With `resume`, an
  // existing file no longer than `announced` is kept and `offset` set to
  // its length; otherwise the file starts empty at offset 0.
  [[nodiscard]] bool Open(const std::string& path, bool resume, std::int64_t announced,
                          std::int64_t& offset) {
    offset = 0;
    fd_.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd_.Valid()) return false;
    struct stat info {};
    if (::fstat(fd_.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (resume && (announced < 0 || info.st_size <= announced)) {
      offset = info.st_size;
    } else if (::ftruncate(fd_.Get(), 0) != 0) {
      return false;
    }
    return ::lseek(fd_.Get(), offset, SEEK_SET) == offset;
  }

  [[nodiscard]] bool Append(std::span<const std::uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    return pending_.size() < kChunk || Flush();
  }

  [[nodiscard]] bool Flush() {
    std::size_t done = 0;
    while (done < pending_.size()) {
      const ssize_t wrote = ::write(fd_.Get(), pending_.data() + done, pending_.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        pending_.clear();
        return false;
      }
      done += static_cast<std::size_t>(wrote);
    }
    pending_.clear();
    return true;
  }

  [[nodiscard]] bool Close() {
    const bool flushed = Flush();
    const bool closed = ::close(fd_.Release()) == 0;
    return flushed && closed;
  }

 private:
  static constexpr std::size_t kChunk = 256 * 1024;
  UniqueFd fd_;
  std::vector<std::uint8_t> pending_;
};

class Receiver {
 public:
  Receiver(Line& line, Clock& clock, const EngineOptions& options, TransferObserver& observer)
      : link_(line, clock, observer), options_(options) {}

  EngineResult Run();

 private:
  [[nodiscard]] ProtocolStatus SendZrinit() {
    return link_.SendHex(
        Header::WithFlags(zmodem::kZrinit, zmodem::kCanFdx | zmodem::kCanOvio | zmodem::kCanFc32));
  }
  [[nodiscard]] ProtocolStatus ReceiveFile(const HeaderRead& zfile, bool& refused);
  [[nodiscard]] ProtocolStatus ReceiveData(TargetFile& file, const std::string& path);
  [[nodiscard]] ProtocolStatus AskFrom(bool count_error);
  [[nodiscard]] ProtocolStatus Fail(InputStatus status) {
    if (status == InputStatus::kAborted) return link_.Cancel(ProtocolStatus::kAbortedLocally);
    if (status == InputStatus::kCancelled) return ProtocolStatus::kCancelledByPeer;
    if (status == InputStatus::kCarrierLost) return ProtocolStatus::kCarrierLost;
    return link_.Cancel(zmodem::FailureStatus(status));
  }

  zmodem::ZmodemLink link_;
  const EngineOptions& options_;
  std::vector<std::uint8_t> data_;
  std::vector<std::string> done_;
  std::int64_t held_ = 0;
  int errors_in_row_ = 0;
};

EngineResult Receiver::Run() {
  link_.Show();
  if (ProtocolStatus s = SendZrinit(); s != ProtocolStatus::kOk) return link_.Finish(s, {});
  bool started = false;  // a Zmodem header has come from the sender
  bool any_refused = false;
  int tries = 0;
  for (;;) {
    const HeaderRead got = link_.input().ReadHeader(options_.handshake_wait_ms);
    if (got.status == InputStatus::kTimeout || got.status == InputStatus::kGarbled) {
      if (++tries >= options_.handshake_tries) {
        const ProtocolStatus why =
            started ? ProtocolStatus::kTimeout : ProtocolStatus::kHandshakeFailed;
        return link_.Finish(link_.Cancel(why), std::move(done_));
      }
      // A garbled header is asked for again; silence gets the invitation.
      ProtocolStatus s = ProtocolStatus::kOk;
      if (got.status == InputStatus::kGarbled && started) {
        link_.CountError();
        s = link_.SendHex(Header::WithPosition(zmodem::kZnak, 0));
      } else {
        s = SendZrinit();
      }
      if (s != ProtocolStatus::kOk) {
        return link_.Finish(s, std::move(done_));
      }
      continue;
    }
    if (got.status != InputStatus::kOk) return link_.Finish(Fail(got.status), std::move(done_));
    started = true;
    ProtocolStatus status = ProtocolStatus::kOk;
    switch (got.header.type) {
      case zmodem::kZrqinit:
      case zmodem::kZeof:  // our ZRINIT after the last file was lost
        status = SendZrinit();
        break;
      case zmodem::kZsinit: {
        const SubpacketRead info =
            link_.input().ReadSubpacket(got.crc32, options_.char_wait_ms, data_);
        if (info.status != InputStatus::kOk && info.status != InputStatus::kGarbled) {
          return link_.Finish(Fail(info.status), std::move(done_));
        }
        if (info.status == InputStatus::kGarbled) {
          status = link_.SendHex(Header::WithPosition(zmodem::kZnak, 0));
          break;
        }
        // The sender will escape every control byte: bare ones are noise.
        if (got.header.Zf0() & zmodem::kTescCtl) link_.input().SetDropControls(true);
        status = link_.SendHex(Header::WithPosition(zmodem::kZack, 1));
        break;
      }
      case zmodem::kZfile: {
        bool refused = false;
        status = ReceiveFile(got, refused);
        any_refused = any_refused || refused;
        tries = 0;
        break;
      }
      case zmodem::kZfreecnt:
        status = link_.SendHex(Header::WithPosition(zmodem::kZack, 0));  // 0: not known
        break;
      case zmodem::kZcommand: {
        // Commands from the other end are never run.
        (void)link_.input().ReadSubpacket(got.crc32, options_.char_wait_ms, data_);
        status = link_.SendHex(Header::WithPosition(zmodem::kZcompl, 1));
        break;
      }
      case zmodem::kZfin: {
        (void)link_.SendHex(Header::WithPosition(zmodem::kZfin, 0));
        link_.Drain();
        // The sender's "OO"; it may never come, and nothing depends on it.
        for (int i = 0; i < 2; ++i) {
          if (link_.input().ReadRawByte(kGoodbyeWaitMs) != 'O') break;
        }
        const ProtocolStatus end =
            any_refused ? ProtocolStatus::kProtocolError : ProtocolStatus::kOk;
        return link_.Finish(end, std::move(done_));
      }
      default: break;  // a stray header from an earlier exchange
    }
    if (status != ProtocolStatus::kOk) return link_.Finish(status, std::move(done_));
  }
}

ProtocolStatus Receiver::ReceiveFile(const HeaderRead& zfile, bool& refused) {
  const SubpacketRead read = link_.input().ReadSubpacket(zfile.crc32, options_.char_wait_ms, data_);
  if (read.status == InputStatus::kGarbled || read.status == InputStatus::kTimeout) {
    link_.CountError();
    return link_.SendHex(Header::WithPosition(zmodem::kZnak, 0));
  }
  if (read.status != InputStatus::kOk) return Fail(read.status);

  const zmodem::FileInfo info = zmodem::ParseFileInfo(data_);
  const std::optional<std::string> name = zmodem::ReceiveName(info.name);
  if (!name) {
    refused = true;
    return link_.SendHex(Header::WithPosition(zmodem::kZskip, 0));
  }
  // No directory given: the current one, never the root.
  const std::string dir = options_.receive_dir.empty() ? "." : options_.receive_dir;
  const std::string path = dir + "/" + *name;
  const bool resume = (zfile.header.Zf0() & 0x0F) == zmodem::kZcresume;
  TargetFile file;
  std::int64_t offset = 0;
  if (!file.Open(path, resume, info.size, offset)) return link_.Cancel(ProtocolStatus::kFileError);

  link_.status().check_type = zfile.crc32 ? CheckType::kCrc32 : CheckType::kCrc16;
  link_.status().block_size = 1024;
  link_.StartFile(*name, info.size < 0 ? 0 : info.size, offset);
  held_ = offset;
  errors_in_row_ = 0;
  if (ProtocolStatus s = AskFrom(false); s != ProtocolStatus::kOk) return s;
  return ReceiveData(file, path);
}

ProtocolStatus Receiver::AskFrom(bool count_error) {
  if (count_error) {
    link_.CountError();
    if (++errors_in_row_ > kMaxErrorsInRow) return link_.Cancel(ProtocolStatus::kTooManyErrors);
  }
  return link_.SendHex(Header::WithPosition(zmodem::kZrpos, static_cast<std::uint32_t>(held_)));
}

ProtocolStatus Receiver::ReceiveData(TargetFile& file, const std::string& path) {
  // After a ZEOF that did not match, the answer to our ZRPOS should come at
  // once; if it does not, the ZRPOS was lost and goes again soon.
  bool short_wait = false;
  for (;;) {
    const std::int64_t wait_ms = short_wait
                                     ? std::min<std::int64_t>(options_.char_wait_ms, kResendWaitMs)
                                     : options_.char_wait_ms;
    short_wait = false;
    const HeaderRead got = link_.input().ReadHeader(wait_ms);
    if (got.status == InputStatus::kTimeout || got.status == InputStatus::kGarbled) {
      if (ProtocolStatus s = AskFrom(true); s != ProtocolStatus::kOk) return s;
      continue;
    }
    if (got.status != InputStatus::kOk) {
      (void)file.Flush();  // keep what arrived whole, for a later resume
      return Fail(got.status);
    }
    switch (got.header.type) {
      case zmodem::kZdata: {
        if (got.header.Position() != held_) {
          // Not where we are: data from before our last ZRPOS, or a gap.
          if (ProtocolStatus s = AskFrom(true); s != ProtocolStatus::kOk) return s;
          break;
        }
        link_.status().check_type = got.crc32 ? CheckType::kCrc32 : CheckType::kCrc16;
        for (bool frame_open = true; frame_open;) {
          const SubpacketRead read =
              link_.input().ReadSubpacket(got.crc32, options_.char_wait_ms, data_);
          if (read.status == InputStatus::kGarbled || read.status == InputStatus::kTimeout) {
            if (ProtocolStatus s = AskFrom(true); s != ProtocolStatus::kOk) return s;
            break;
          }
          if (read.status != InputStatus::kOk) {
            (void)file.Flush();
            return Fail(read.status);
          }
          if (!file.Append(data_)) return link_.Cancel(ProtocolStatus::kFileError);
          held_ += static_cast<std::int64_t>(data_.size());
          // The block size shown is the longest subpacket of this file.
          if (static_cast<int>(data_.size()) > link_.status().block_size) {
            link_.status().block_size = static_cast<int>(data_.size());
          }
          errors_in_row_ = 0;
          link_.status().block_errors = 0;
          link_.status().bytes_done = held_;
          link_.Show();
          if (read.end == zmodem::kZcrcq || read.end == zmodem::kZcrcw) {
            if (ProtocolStatus s = link_.SendHex(
                    Header::WithPosition(zmodem::kZack, static_cast<std::uint32_t>(held_)));
                s != ProtocolStatus::kOk) {
              return s;
            }
          }
          frame_open = read.end == zmodem::kZcrcg || read.end == zmodem::kZcrcq;
        }
        break;
      }
      case zmodem::kZeof:
        // A ZEOF that does not match what we hold is ignored: a ZRPOS of
        // ours is already on its way.
        if (got.header.Position() != held_) {
          short_wait = true;
          break;
        }
        if (!file.Close()) return link_.Cancel(ProtocolStatus::kFileError);
        done_.push_back(path);
        return SendZrinit();
      case zmodem::kZfile:
        // Our ZRPOS was lost and the offer came again.
        (void)link_.input().ReadSubpacket(got.crc32, options_.char_wait_ms, data_);
        if (ProtocolStatus s = AskFrom(false); s != ProtocolStatus::kOk) return s;
        break;
      case zmodem::kZnak:
        if (ProtocolStatus s = AskFrom(false); s != ProtocolStatus::kOk) return s;
        break;
      case zmodem::kZfin:
      case zmodem::kZabort:
        // The sender gave up in the middle of the file.
        (void)file.Flush();
        (void)link_.SendHex(Header::WithPosition(zmodem::kZfin, 0));
        link_.Drain();
        return ProtocolStatus::kCancelledByPeer;
      default: break;
    }
  }
}

}  // namespace

EngineResult ZmodemReceive(Line& line, Clock& clock, const EngineOptions& options,
                           TransferObserver& observer) {
  return Receiver(line, clock, options, observer).Run();
}

}  // namespace ostrel

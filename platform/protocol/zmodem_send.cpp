// The Zmodem sender: asks the receiver in (ZRQINIT until ZRINIT), offers
// each file of the list (ZFILE), streams it from the position the receiver
// asks for (ZDATA and ZCRCG subpackets, ZCRCE and ZEOF at the end), rewinds
// when the receiver asks again (ZRPOS), and ends the session (ZFIN, "OO").
//
// The receiver sets the pace: it answers every frame that wants an answer,
// and its ZRPOS interrupts the stream. While streaming, the sender looks at
// the back channel after each write without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/protocol/crc.hpp"
#include "platform/protocol/zmodem.hpp"
#include "platform/protocol/zmodem_link.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel {
namespace {

using zmodem::BackChannel;
using zmodem::Header;
using zmodem::HeaderRead;
using zmodem::InputStatus;

constexpr std::int64_t kXonWaitMs = 10'000;
// How long a ZACK may take after the receiver seemed to ask again for the
// place we just went back to.
constexpr std::int64_t kRepeatWaitMs = 1'000;

struct SourceFile {
  UniqueFd fd;
  std::string name;  // final component, as the receiver is told it
  std::int64_t size = 0;
  std::int64_t mtime = 0;
};

// What the sender waits for after a write.
enum class Wait : std::uint8_t { kNone, kAck, kEofAnswer };

// How a file's offer ended.
enum class Offer : std::uint8_t { kDelivered, kSkipped };

class Sender {
 public:
  Sender(Line& line, Clock& clock, const EngineOptions& options, TransferObserver& observer)
      : link_(line, clock, observer), options_(options) {
    // Subpackets as long as the line can carry well: shorter on slow lines,
    // where a damaged one costs more to send again.
    if (options.estimate_rate > 0 && options.estimate_rate < 2400) {
      max_block_ = 256;
    } else if (options.estimate_rate > 0 && options.estimate_rate <= 4800) {
      max_block_ = 512;
    }
    block_ = max_block_;
    // Write about a quarter second of data at a time, so that the status
    // keeps moving on a slow line; on a fast one, large writes.
    batch_ = 32 * 1024;
    if (options.estimate_rate > 0) {
      batch_ = std::clamp<std::int64_t>(options.estimate_rate / 40, max_block_, 32 * 1024);
    }
    link_.status().block_size = block_;
  }

  EngineResult Run();

 private:
  [[nodiscard]] ProtocolStatus Handshake();
  [[nodiscard]] ProtocolStatus SendFile(SourceFile& file, int files_left, std::int64_t bytes_left,
                                        Offer& offer);
  [[nodiscard]] ProtocolStatus SendZfile(const SourceFile& file, int files_left,
                                         std::int64_t bytes_left);
  [[nodiscard]] ProtocolStatus Stream(SourceFile& file, std::uint32_t offset, Offer& offer);
  // Puts the next stretch of the file on the line: a ZDATA header when no
  // frame is open, subpackets, and at the end of the file ZCRCE and ZEOF.
  // `wait` says what answer the last subpacket asks for.
  [[nodiscard]] ProtocolStatus SendBatch(SourceFile& file, std::uint32_t& offset, bool& frame_open,
                                         bool must_wait, std::uint32_t& since_ack, Wait& wait);
  [[nodiscard]] ProtocolStatus SendFileCrc(const SourceFile& file, std::uint32_t length);
  [[nodiscard]] ProtocolStatus EndSession();
  [[nodiscard]] HeaderRead WaitHeader() {
    return link_.input().ReadHeader(options_.handshake_wait_ms);
  }
  // A header that ends the whole session from the receiver's side.
  [[nodiscard]] ProtocolStatus PeerStopped();
  [[nodiscard]] ProtocolStatus Fail(InputStatus status) {
    if (status == InputStatus::kAborted) return link_.Cancel(ProtocolStatus::kAbortedLocally);
    if (status == InputStatus::kCancelled) return ProtocolStatus::kCancelledByPeer;
    if (status == InputStatus::kCarrierLost) return ProtocolStatus::kCarrierLost;
    return link_.Cancel(zmodem::FailureStatus(status));
  }
  // After a ZRPOS: where to go on from, with shorter subpackets when the
  // receiver keeps asking for the same place.
  [[nodiscard]] bool Rewind(const SourceFile& file, std::uint32_t position, std::uint32_t& offset);

  zmodem::ZmodemLink link_;
  const EngineOptions& options_;
  bool crc32_ = false;
  std::uint32_t receiver_buffer_ = 0;  // 0: the receiver takes a nonstop stream
  int max_block_ = 1024;
  int block_ = 1024;
  std::int64_t batch_ = 32 * 1024;
  std::int64_t last_rewind_ = -1;
  std::int64_t clean_bytes_ = 0;  // sent since the last rewind
  std::vector<std::uint8_t> data_;
};

bool OpenSource(const std::string& path, SourceFile& file) {
  file.fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.fd.Valid()) return false;
  struct stat info {};
  if (::fstat(file.fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_size > 0xFFFFFFFF) return false;  // positions on the wire are 32 bits
  file.size = info.st_size;
  file.mtime = info.st_mtime;
  const std::size_t slash = path.find_last_of('/');
  file.name = slash == std::string::npos ? path : path.substr(slash + 1);
  return !file.name.empty();
}

EngineResult Sender::Run() {
  link_.status().check_type = CheckType::kNone;
  link_.Show();
  std::vector<SourceFile> files(options_.files.size());
  std::int64_t total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!OpenSource(options_.files[i], files[i])) {
      return link_.Finish(link_.Cancel(ProtocolStatus::kFileError), {});
    }
    total += files[i].size;
  }

  ProtocolStatus status = Handshake();
  if (status != ProtocolStatus::kOk) return link_.Finish(status, {});

  std::vector<std::string> done;
  bool all_delivered = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    Offer offer = Offer::kSkipped;
    status = SendFile(files[i], static_cast<int>(files.size() - i), total, offer);
    if (status != ProtocolStatus::kOk) return link_.Finish(status, std::move(done));
    total -= files[i].size;
    if (offer == Offer::kDelivered) {
      done.push_back(options_.files[i]);
    } else {
      all_delivered = false;
    }
  }
  status = EndSession();
  if (status == ProtocolStatus::kOk && !all_delivered) status = ProtocolStatus::kProtocolError;
  return link_.Finish(status, std::move(done));
}

ProtocolStatus Sender::Handshake() {
  // "rz\r" starts a receiver from a shell prompt; a terminal that starts
  // its own receiver on the ZRQINIT takes it for text.
  link_.out() = {'r', 'z', '\r'};
  for (int tries = 0;; ++tries) {
    if (tries >= options_.handshake_tries) return link_.Cancel(ProtocolStatus::kHandshakeFailed);
    AppendHexHeader(Header::WithPosition(zmodem::kZrqinit, 0), link_.encoder(), link_.out());
    if (ProtocolStatus written = link_.Flush(); written != ProtocolStatus::kOk) return written;
    for (;;) {
      const HeaderRead got = WaitHeader();
      if (got.status == InputStatus::kTimeout || got.status == InputStatus::kGarbled) break;
      if (got.status != InputStatus::kOk) return Fail(got.status);
      const Header& header = got.header;
      if (header.type == zmodem::kZrinit) {
        crc32_ = (header.Zf0() & zmodem::kCanFc32) != 0;
        receiver_buffer_ = header.data[0] | (std::uint32_t{header.data[1]} << 8);
        if (header.Zf0() & zmodem::kEscCtl) link_.encoder() = zmodem::ZdleEncoder(true);
        link_.status().check_type = crc32_ ? CheckType::kCrc32 : CheckType::kCrc16;
        return ProtocolStatus::kOk;
      }
      if (header.type == zmodem::kZchallenge) {
        // Proves we are a live sender: the value comes back as it went.
        Header reply = header;
        reply.type = zmodem::kZack;
        if (ProtocolStatus s = link_.SendHex(reply); s != ProtocolStatus::kOk) return s;
        continue;
      }
      if (header.type == zmodem::kZnak) break;  // our ZRQINIT was garbled
      // Anything else (our own ZRQINIT echoed, a stray header) is ignored.
    }
  }
}

ProtocolStatus Sender::SendZfile(const SourceFile& file, int files_left, std::int64_t bytes_left) {
  // The file information: name, NUL, then length, modification time
  // (octal), mode (octal, a regular Unix file), serial number, files and
  // bytes left in the batch counting this one, and a closing NUL.
  std::string info = file.name;
  info.push_back('\0');
  info += std::to_string(file.size) + " ";
  char octal[32];
  std::snprintf(octal, sizeof octal, "%llo", static_cast<unsigned long long>(file.mtime));
  info += octal;
  info += " 100644 0 " + std::to_string(files_left) + " " + std::to_string(bytes_left);
  info.push_back('\0');
  // Binary files, no conversion; the receiver decides about existing files.
  AppendBinaryHeader(Header::WithFlags(zmodem::kZfile, zmodem::kZcbin), crc32_, link_.encoder(),
                     link_.out());
  AppendSubpacket(std::span(reinterpret_cast<const std::uint8_t*>(info.data()), info.size()),
                  zmodem::kZcrcw, crc32_, link_.encoder(), link_.out());
  link_.out().push_back(zmodem::kXon);
  return link_.Flush();
}

ProtocolStatus Sender::SendFile(SourceFile& file, int files_left, std::int64_t bytes_left,
                                Offer& offer) {
  link_.StartFile(file.name, file.size, 0);
  last_rewind_ = -1;
  for (int tries = 0;; ++tries) {
    if (tries >= options_.handshake_tries) return link_.Cancel(ProtocolStatus::kTimeout);
    if (ProtocolStatus s = SendZfile(file, files_left, bytes_left); s != ProtocolStatus::kOk) {
      return s;
    }
    for (bool resend = false; !resend;) {
      const HeaderRead got = WaitHeader();
      if (got.status == InputStatus::kTimeout || got.status == InputStatus::kGarbled) break;
      if (got.status != InputStatus::kOk) return Fail(got.status);
      switch (got.header.type) {
        case zmodem::kZrpos: {
          const std::uint32_t offset = got.header.Position();
          if (offset > file.size) return link_.Cancel(ProtocolStatus::kProtocolError);
          link_.StartFile(file.name, file.size, offset);
          return Stream(file, offset, offer);
        }
        case zmodem::kZskip: offer = Offer::kSkipped; return ProtocolStatus::kOk;
        case zmodem::kZcrc:
          if (ProtocolStatus s = SendFileCrc(file, got.header.Position());
              s != ProtocolStatus::kOk) {
            return s;
          }
          break;
        case zmodem::kZnak:  // the ZFILE came garbled
          resend = true;
          break;
        case zmodem::kZfin:
        case zmodem::kZabort:
        case zmodem::kZferr: return PeerStopped();
        default:
          // A ZRINIT here is mostly the answer to an earlier ZRQINIT; if the
          // ZFILE was lost, the wait runs out and it goes again.
          break;
      }
    }
  }
}

ProtocolStatus Sender::SendFileCrc(const SourceFile& file, std::uint32_t length) {
  // The CRC-32 of the file's first `length` bytes (0: the whole file).
  std::int64_t left = length == 0 ? file.size : std::min<std::int64_t>(length, file.size);
  std::vector<std::uint8_t> chunk(64 * 1024);
  std::uint32_t crc = kCrc32Start;
  off_t at = 0;
  while (left > 0) {
    const ssize_t got = ::pread(file.fd.Get(), chunk.data(),
                                static_cast<std::size_t>(std::min<std::int64_t>(left, 65536)), at);
    if (got <= 0) return link_.Cancel(ProtocolStatus::kFileError);
    crc = Crc32Update(crc, std::span(chunk.data(), static_cast<std::size_t>(got)));
    at += got;
    left -= got;
  }
  return link_.SendHex(Header::WithPosition(zmodem::kZcrc, ~crc));
}

ProtocolStatus Sender::PeerStopped() {
  // The receiver ends the session: answer its ZFIN (or ZABORT/ZFERR) with
  // ours, as the protocol asks.
  (void)link_.SendHex(Header::WithPosition(zmodem::kZfin, 0));
  link_.Drain();
  return ProtocolStatus::kCancelledByPeer;
}

bool Sender::Rewind(const SourceFile& file, std::uint32_t position, std::uint32_t& offset) {
  if (position > file.size) return false;
  link_.CountError();
  if (position == last_rewind_ && block_ > 64) block_ /= 2;
  last_rewind_ = position;
  clean_bytes_ = 0;
  link_.status().block_size = block_;
  offset = position;
  link_.status().bytes_done = offset;
  return true;
}

ProtocolStatus Sender::Stream(SourceFile& file, std::uint32_t offset, Offer& offer) {
  // `frame_open`: a ZDATA frame is under way, more subpackets may follow.
  // `must_wait`: the next subpacket is ZCRCW and the receiver's ZACK is
  // waited for before streaming goes on (the first one after a rewind).
  // `confirmed`: the most the receiver has said it holds. What it holds
  // never goes down, so a ZRPOS below it is an old one still in flight.
  bool frame_open = false;
  bool must_wait = false;
  bool eof_sent = false;
  int tries = 0;
  std::uint32_t since_ack = 0;
  std::uint32_t confirmed = offset;
  data_.resize(static_cast<std::size_t>(batch_));
  for (;;) {
    if (link_.AbortRequested()) return link_.Cancel(ProtocolStatus::kAbortedLocally);

    Wait wait = Wait::kNone;
    if (eof_sent) {
      // The ZEOF went unanswered: send it again.
      AppendBinaryHeader(Header::WithPosition(zmodem::kZeof, static_cast<std::uint32_t>(file.size)),
                         crc32_, link_.encoder(), link_.out());
      if (ProtocolStatus s = link_.Flush(); s != ProtocolStatus::kOk) return s;
      wait = Wait::kEofAnswer;
    } else {
      ProtocolStatus s = SendBatch(file, offset, frame_open, must_wait, since_ack, wait);
      if (s != ProtocolStatus::kOk) return s;
      eof_sent = wait == Wait::kEofAnswer;
    }

    if (wait == Wait::kNone) {
      // Streaming: look at the back channel without waiting.
      const BackChannel back = link_.input().Poll();
      if (back == BackChannel::kCarrierLost) return ProtocolStatus::kCarrierLost;
      if (back == BackChannel::kPaused) {
        const InputStatus resumed = link_.input().WaitForXon(kXonWaitMs);
        if (resumed != InputStatus::kOk && resumed != InputStatus::kTimeout) return Fail(resumed);
      }
      if (back != BackChannel::kHeaderComing) continue;
    }

    // Headers from the receiver until one says how to go on.
    bool repeat_asked = false;  // the receiver asked again for `confirmed`
    for (bool answered = false; !answered;) {
      const HeaderRead got =
          link_.input().ReadHeader(repeat_asked ? kRepeatWaitMs : options_.handshake_wait_ms);
      answered = true;
      if (got.status == InputStatus::kTimeout || got.status == InputStatus::kGarbled) {
        if (wait == Wait::kNone) {
          // Most likely a damaged ZRPOS. Close the frame and open a new one
          // that asks for a ZACK: a receiver that is waiting for a header
          // answers its position with a ZRPOS, one that is not goes on.
          if (got.status == InputStatus::kGarbled) {
            AppendSubpacket({}, zmodem::kZcrce, crc32_, link_.encoder(), link_.out());
            link_.CountError();
            frame_open = false;
            must_wait = true;
          }
          break;
        }
        if (++tries >= options_.handshake_tries) return link_.Cancel(ProtocolStatus::kTimeout);
        if (wait == Wait::kAck) {
          // No ZACK. Asked again: go back there. Otherwise go on with a new
          // frame that asks again; a receiver that missed data answers it
          // with a ZRPOS.
          if (repeat_asked && !Rewind(file, confirmed, offset)) {
            return link_.Cancel(ProtocolStatus::kProtocolError);
          }
          frame_open = false;
          must_wait = true;
        }
        break;  // (after a ZEOF: it goes again)
      }
      if (got.status != InputStatus::kOk) return Fail(got.status);
      const std::uint32_t position = got.header.Position();
      switch (got.header.type) {
        case zmodem::kZrpos:
          if (position < confirmed) {
            answered = wait == Wait::kNone;  // an old one
            break;
          }
          if (position == confirmed && wait == Wait::kAck && !repeat_asked) {
            // Most likely a copy of the ZRPOS we are answering; if no ZACK
            // follows soon, the receiver really wants it again.
            repeat_asked = true;
            answered = false;
            break;
          }
          if (!Rewind(file, position, offset)) return link_.Cancel(ProtocolStatus::kProtocolError);
          confirmed = position;
          frame_open = false;
          must_wait = true;
          eof_sent = false;
          since_ack = 0;
          break;
        case zmodem::kZack:
          if (wait == Wait::kAck) {
            confirmed = std::max(confirmed, std::min(position, offset));
            must_wait = false;
            since_ack = 0;
            tries = 0;
          } else {
            answered = wait == Wait::kNone;
          }
          break;
        case zmodem::kZrinit:
          if (eof_sent) {
            offer = Offer::kDelivered;
            return ProtocolStatus::kOk;
          }
          answered = wait == Wait::kNone;
          break;
        case zmodem::kZnak:
          if (wait == Wait::kAck) {
            frame_open = false;
            must_wait = true;
          }
          break;
        case zmodem::kZskip: offer = Offer::kSkipped; return ProtocolStatus::kOk;
        case zmodem::kZfin:
        case zmodem::kZabort:
        case zmodem::kZferr: return PeerStopped();
        default: answered = wait == Wait::kNone; break;
      }
    }
  }
}

ProtocolStatus Sender::SendBatch(SourceFile& file, std::uint32_t& offset, bool& frame_open,
                                 bool must_wait, std::uint32_t& since_ack, Wait& wait) {
  if (!frame_open) {
    AppendBinaryHeader(Header::WithPosition(zmodem::kZdata, offset), crc32_, link_.encoder(),
                       link_.out());
  }
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::int64_t>(batch_, file.size - static_cast<std::int64_t>(offset)));
  std::size_t have = 0;
  while (have < want) {
    const ssize_t got =
        ::pread(file.fd.Get(), data_.data() + have, want - have, static_cast<off_t>(offset + have));
    if (got <= 0) return link_.Cancel(ProtocolStatus::kFileError);
    have += static_cast<std::size_t>(got);
  }
  wait = Wait::kNone;
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(block_), have - at);
    const bool last = offset + at + length == static_cast<std::uint64_t>(file.size);
    std::uint8_t end = zmodem::kZcrcg;
    if (last) {
      end = zmodem::kZcrce;
    } else if (must_wait || (receiver_buffer_ > 0 && since_ack + length >= receiver_buffer_)) {
      end = zmodem::kZcrcw;
    }
    AppendSubpacket(std::span(data_.data() + at, length), end, crc32_, link_.encoder(),
                    link_.out());
    at += length;
    since_ack += static_cast<std::uint32_t>(length);
    clean_bytes_ += static_cast<std::int64_t>(length);
    if (end == zmodem::kZcrce) {
      AppendBinaryHeader(Header::WithPosition(zmodem::kZeof, static_cast<std::uint32_t>(file.size)),
                         crc32_, link_.encoder(), link_.out());
      wait = Wait::kEofAnswer;
    } else if (end == zmodem::kZcrcw) {
      link_.out().push_back(zmodem::kXon);
      wait = Wait::kAck;
    }
  } while (wait == Wait::kNone && at < have);
  offset += static_cast<std::uint32_t>(at);
  frame_open = wait == Wait::kNone;
  if (ProtocolStatus s = link_.Flush(); s != ProtocolStatus::kOk) return s;
  link_.status().bytes_done = offset;
  link_.Show();
  // A clean stretch earns the full subpacket length back.
  if (block_ < max_block_ && clean_bytes_ >= 32 * 1024) {
    block_ *= 2;
    clean_bytes_ = 0;
    link_.status().block_size = block_;
  }
  return ProtocolStatus::kOk;
}

ProtocolStatus Sender::EndSession() {
  // Every file was acknowledged already (ZRINIT after its ZEOF), so a
  // receiver that hangs up or falls silent instead of answering the goodbye
  // has still got everything.
  for (int tries = 0; tries < 3; ++tries) {
    if (link_.SendHex(Header::WithPosition(zmodem::kZfin, 0)) != ProtocolStatus::kOk) {
      return ProtocolStatus::kOk;
    }
    for (;;) {
      const HeaderRead got = WaitHeader();
      if (got.status == InputStatus::kTimeout || got.status == InputStatus::kGarbled) break;
      if (got.status == InputStatus::kCarrierLost) return ProtocolStatus::kOk;
      if (got.status != InputStatus::kOk) return Fail(got.status);
      if (got.header.type == zmodem::kZfin) {
        link_.out() = {'O', 'O'};
        (void)link_.Flush();
        link_.Drain();
        return ProtocolStatus::kOk;
      }
      if (got.header.type == zmodem::kZnak) break;
    }
  }
  return ProtocolStatus::kOk;
}

}  // namespace

EngineResult ZmodemSend(Line& line, Clock& clock, const EngineOptions& options,
                        TransferObserver& observer) {
  return Sender(line, clock, options, observer).Run();
}

}  // namespace ostrel

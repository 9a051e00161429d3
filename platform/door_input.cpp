// The door kit's input side: keys from the caller's line and the local
// keyboard, type-ahead, stop keys, the sysop's hot keys, line input, and the
// watch over the time limit and inactivity that runs inside every wait.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include <fmt/format.h>

#include "platform/ascii_case.hpp"
#include "platform/door_io.hpp"

namespace ostrel {

namespace {

// The key parser is told real time: telling a lone ESC from a sequence is
// about how bytes arrive, not about the door's clock.
KeyTime ParserNow() {
  return std::chrono::duration_cast<KeyTime>(
      std::chrono::steady_clock::now().time_since_epoch());
}

constexpr int kMinutesPerDay = 24 * 60;

}  // namespace

// ---- Gathering keys -------------------------------------------------------------

bool DoorIo::WatchOutput() {
  if (output_stopped_) return false;
  if (LookDue()) {
    CheckTime();
    Gather(true);
  }
  return !output_stopped_;
}

bool DoorIo::LookDue() {
  if (batch_depth_ == 0) return true;
  const std::int64_t now = BatchNowMs();
  if (last_look_ms_ >= 0 && now - last_look_ms_ < kBatchLookMs) return false;
  last_look_ms_ = now;
  if (held_since_ms_ >= 0 && now - held_since_ms_ >= kBatchHoldMs) Flush();
  return true;
}

void DoorIo::TakeKey(DoorKey key, bool during_output) {
  if (during_output && !stop_keys_.empty() && key.key.IsChar() &&
      stop_keys_.find(AsciiUpper(static_cast<char>(key.key.value))) != std::string::npos) {
    output_stopped_ = true;
    if (keep_stop_key_ && !kept_stop_key_) kept_stop_key_ = key;
    return;
  }
  // Like a serial driver's input buffer, the type-ahead has a size; what
  // comes when it is full is lost, so that a flood cannot grow memory.
  if (typed_ahead_.size() < kTypeAheadLimit) typed_ahead_.push_back(key);
}

void DoorIo::Gather(bool during_output) {
  if (line_) {
    std::array<std::uint8_t, 256> buffer{};
    for (;;) {
      const ReadResult got = line_->Read(buffer, 0);
      if (got.status != LineStatus::kOk) {
        if (got.status == LineStatus::kCarrierLost) CheckLine(got.status);
        break;
      }
      for (std::size_t i = 0; i < got.count; ++i) {
        TakeKey(DoorKey{Key::Char(buffer[i]), false}, during_output);
      }
    }
  }
  console_->ReadInput();
  while (auto key = console_->NextKey()) TakeKey(DoorKey{*key, true}, during_output);
  ReadLocalInput(0, during_output);
}

void DoorIo::ReadLocalInput(int wait_ms, bool during_output) {
  if (!local_input_open_) return;
  PullLocalBytes(wait_ms);
  while (auto key = local_keys_.Next()) TakeKey(DoorKey{*key, true}, during_output);
}

void DoorIo::PullLocalBytes(int wait_ms) {
  if (!local_input_open_) return;
  pollfd watch{options_.local_input_fd, POLLIN, 0};
  const int ready = ::poll(&watch, 1, wait_ms);
  if (ready > 0) {
    std::array<char, 256> buffer{};
    const long n = ::read(options_.local_input_fd, buffer.data(), buffer.size());
    if (n > 0) {
      local_keys_.Push(std::string_view(buffer.data(), static_cast<std::size_t>(n)), ParserNow());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The local keyboard has gone (end of a script): the call goes on
      // with the caller's keys and the watch.
      local_input_open_ = false;
    }
  }
  local_keys_.Tick(ParserNow());
}

std::optional<Key> DoorIo::PollLocalKey() {
  Present();
  console_->ReadInput();
  if (auto key = console_->NextKey()) return key;
  PullLocalBytes(0);
  return local_keys_.Next();
}

bool DoorIo::HaveKey() const { return kept_stop_key_.has_value() || !typed_ahead_.empty(); }

void DoorIo::WaitSlice(std::int64_t ms) {
  Flush();
  Present();
  if (line_) {
    std::array<std::uint8_t, 256> buffer{};
    const ReadResult got = line_->Read(buffer, ms);
    if (got.status == LineStatus::kOk) {
      for (std::size_t i = 0; i < got.count; ++i) {
        TakeKey(DoorKey{Key::Char(buffer[i]), false}, false);
      }
    } else {
      CheckLine(got.status);
    }
    if (!ending_ && !caller_.local && !line_->Carrier()) CheckLine(LineStatus::kCarrierLost);
  } else if (console_->HasTerminal()) {
    if (auto key = console_->WaitKey(std::chrono::milliseconds(ms))) {
      TakeKey(DoorKey{*key, true}, false);
    }
  } else if (local_input_open_) {
    ReadLocalInput(static_cast<int>(ms), false);
  } else {
    ::poll(nullptr, 0, static_cast<int>(ms));
  }
  Gather(false);
}

// ---- The watch -------------------------------------------------------------------

void DoorIo::CheckTime() {
  if (!call_started_ || ending_) return;
  const std::int64_t now_ms = clock_.MonotonicMs();
  // The minute seen last cannot have turned before the rest of it has gone
  // by: until then the wall clock (and its time zone look-up) is left alone.
  if (last_minute_ >= 0 && now_ms < next_minute_check_ms_) return;
  const DateTime now = clock_.Now();
  const int minute = now.hour * 60 + now.minute;
  // A little early, for the parts of a hundredth neither clock shows.
  next_minute_check_ms_ = now_ms + (60 - now.second) * 1000 - now.hundredths * 10 - 20;
  if (last_minute_ < 0) {
    last_minute_ = minute;
    last_minute_ms_ = now_ms;
    return;
  }
  if (minute == last_minute_) return;
  // Each clock minute that has begun since the last look counts once, also
  // when the door was busy for several of them. A clock that is set, or
  // jumps an hour for summer time, moves the minute without time passing:
  // no more minutes count than have really gone by.
  const int turned = (minute - last_minute_ + kMinutesPerDay) % kMinutesPerDay;
  const std::int64_t really = (now_ms - last_minute_ms_) / 60'000 + 1;
  const int passed = static_cast<int>(std::min<std::int64_t>(turned, really));
  last_minute_ = minute;
  last_minute_ms_ = now_ms;
  minutes_left_ = std::max(0, minutes_left_ - passed);
  if (minutes_left_ == 0) {
    Log("time limit reached");
    EndCall(TermReason::kTimeLimit);
  }
}

// ---- Reading keys -----------------------------------------------------------------

DoorKey DoorIo::ReadKey() {
  // The caller sees everything written before a key is read.
  Flush();
  output_stopped_ = false;
  // After the release there is nothing left to read keys from.
  if (released_) return DoorKey{Key::Char('\r'), false};
  std::int64_t wait_start = clock_.MonotonicMs();
  bool warned = false;
  for (;;) {
    CheckTime();
    Gather(false);
    while (HaveKey()) {
      DoorKey key;
      if (kept_stop_key_) {
        key = *kept_stop_key_;
        kept_stop_key_.reset();
      } else {
        key = typed_ahead_.front();
        typed_ahead_.erase(typed_ahead_.begin());
      }
      if (!RunHotKey(key)) return key;
      // The sysop was busy (a chat, a shell): the caller's five minutes
      // start again from here.
      wait_start = clock_.MonotonicMs();
      warned = false;
    }
    const std::int64_t idle = clock_.MonotonicMs() - wait_start;
    if (ending_) {
      // The end-of-session handler may still wait for a key on a caller who
      // is gone, or who does not answer: it gets Enter, so that it finishes.
      const bool gone = !caller_.local && (!line_ || !line_->Carrier());
      if (gone || idle >= kInactivityLimitMs) return DoorKey{Key::Char('\r'), false};
    } else if (idle >= kInactivityLimitMs) {
      for (int i = 0; i < 3; ++i) RingBoth();
      clock_.Sleep(1000);
      Log("inactivity timeout");
      EndCall(TermReason::kInactivity);
    }
    if (!ending_ && !warned && idle >= kInactivityWarningMs) {
      warned = true;
      RingBoth();
    }
    WaitSlice(options_.wait_slice_ms);
    if (!HaveKey() && options_.on_idle) options_.on_idle();
  }
}

bool DoorIo::RunHotKey(const DoorKey& key) {
  if (!hot_keys_on_ || !key.local || key.key.code != KeyCode::kAlt) return false;
  const auto bound = std::find_if(hot_keys_.begin(), hot_keys_.end(), [&](const HotKey& hot) {
    return hot.letter == static_cast<char>(key.key.value);
  });
  if (bound == hot_keys_.end()) return false;
  Log(fmt::format("sysop hot key Alt-{}", bound->letter));
  // A copy: the handler may bind keys itself.
  const std::function<void()> handler = bound->handler;
  handler();
  return true;
}

bool DoorIo::BindSysopHotKey(char letter, std::function<void()> handler) {
  const char upper = AsciiUpper(letter);
  for (HotKey& hot : hot_keys_) {
    if (hot.letter == upper) {
      hot.handler = std::move(handler);
      return true;
    }
  }
  if (hot_keys_.size() >= kMaxSysopHotKeys) return false;
  hot_keys_.push_back(HotKey{upper, std::move(handler)});
  return true;
}

std::string DoorIo::ReadLine(int max_length, bool upper_case) {
  std::string text;
  for (;;) {
    const DoorKey key = ReadKey();
    const KeyCode code = key.key.code;
    if (code == KeyCode::kEnter) break;
    if (code == KeyCode::kBackspace) {
      if (!text.empty()) {
        text.pop_back();
        Emit(attribute_, "\b \b");
      }
      continue;
    }
    if (!key.key.IsChar() || key.key.value < 0x20) continue;
    if (static_cast<int>(text.size()) >= max_length) {
      RingBoth();
      continue;
    }
    char ch = static_cast<char>(key.key.value);
    if (upper_case) ch = AsciiUpper(static_cast<char>(key.key.value));
    text += ch;
    Emit(attribute_, std::string_view(&ch, 1));
  }
  NewLine();
  return text;
}

void DoorIo::PurgeInput() {
  if (line_) line_->PurgeInput();
  // Only the caller's keys go; what the sysop typed stays.
  std::erase_if(typed_ahead_, [](const DoorKey& key) { return !key.local; });
  if (kept_stop_key_ && !kept_stop_key_->local) kept_stop_key_.reset();
}

// ---- Stop keys -------------------------------------------------------------------

void DoorIo::SetStopKeys(std::string_view keys, bool keep) {
  stop_keys_.clear();
  for (char ch : keys) stop_keys_ += AsciiUpper(ch);
  keep_stop_key_ = keep;
}

void DoorIo::ClearStopKeys() {
  stop_keys_.clear();
  keep_stop_key_ = false;
}

bool DoorIo::StopKeyArrived() {
  Flush();
  if (!output_stopped_) {
    CheckTime();
    Gather(true);
  }
  return output_stopped_;
}

}  // namespace ostrel

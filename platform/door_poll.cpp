// The door kit's look for a waiting key: commands that run on their own
// (a listing, a scan) check between steps whether the caller wants to stop
// them, without ever waiting for a key.
#include "platform/door_io.hpp"

namespace ostrel {

std::optional<DoorKey> DoorIo::PollKey() {
  // The caller sees everything written before a key is looked for (in a
  // batch: once it has waited long enough).
  SendOrHold();
  if (LookDue()) {
    CheckTime();
    Gather(false);
  }
  if (!HaveKey()) return std::nullopt;
  DoorKey key;
  if (kept_stop_key_) {
    key = *kept_stop_key_;
    kept_stop_key_.reset();
  } else {
    key = typed_ahead_.front();
    typed_ahead_.erase(typed_ahead_.begin());
  }
  output_stopped_ = false;
  return key;
}

}  // namespace ostrel

#pragma once
// The status the shortcut thread publishes, behind its own lock. The thread is the only
// writer; commands read copies. A holder that fails while the lock is held poisons it for
// the rest of the run: readers then get the empty status and the thread stores nothing.

#include "common/poisonable_lock.h"
#include "shortcut/hotkey_status.h"

namespace quorvel::shortcut {

class PublishedStatus {
 public:
  explicit PublishedStatus(HotkeyStatus initial) : status_(std::move(initial)) {}

  // A copy; the empty status (combo "", both flags false, no programs) when poisoned.
  HotkeyStatus read() const;

  // Stores `status`; true when it differs from the stored one in any field. False, and
  // nothing stored, when poisoned.
  bool store(const HotkeyStatus& status);

  bool poisoned() const;

 private:
  PoisonableLock lock_;
  HotkeyStatus status_;
};

}  // namespace quorvel::shortcut

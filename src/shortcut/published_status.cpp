#include "shortcut/published_status.h"

namespace quorvel::shortcut {

HotkeyStatus PublishedStatus::read() const {
  std::lock_guard lock(mutex_);
  if (poisoned_) return HotkeyStatus{};
  try {
    return status_;
  } catch (...) {
    poisoned_ = true;
    return HotkeyStatus{};
  }
}

bool PublishedStatus::store(const HotkeyStatus& status) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return false;
  try {
    if (status_ == status) return false;
    status_ = status;
    return true;
  } catch (...) {
    // The copy may have stopped half-way: nothing in it can be trusted any more.
    poisoned_ = true;
    return false;
  }
}

bool PublishedStatus::poisoned() const {
  std::lock_guard lock(mutex_);
  return poisoned_;
}

}  // namespace quorvel::shortcut

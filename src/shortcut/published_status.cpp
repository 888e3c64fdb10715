#include "shortcut/published_status.h"

namespace quorvel::shortcut {

HotkeyStatus PublishedStatus::read() const {
  return lock_.run([&] { return status_; }, [] { return HotkeyStatus{}; });
}

bool PublishedStatus::store(const HotkeyStatus& status) {
  // A copy that stops half-way leaves nothing in the status that can be trusted any more.
  return lock_.run(
      [&] {
        if (status_ == status) return false;
        status_ = status;
        return true;
      },
      [] { return false; });
}

bool PublishedStatus::poisoned() const { return lock_.poisoned(); }

}  // namespace quorvel::shortcut

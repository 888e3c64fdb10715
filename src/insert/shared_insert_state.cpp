#include "insert/shared_insert_state.h"

#include <exception>
#include <utility>

namespace quorvel::insert {

SharedInsertState::SharedInsertState(std::vector<std::uint16_t> release_keys)
    : release_keys_(std::move(release_keys)) {}

std::vector<std::uint16_t> SharedInsertState::release_keys() const {
  std::lock_guard lock(mutex_);
  if (poisoned_) return {};
  return release_keys_;
}

std::optional<TargetInfo> SharedInsertState::latest_target() const {
  std::lock_guard lock(mutex_);
  if (poisoned_) return std::nullopt;
  return latest_target_;
}

void SharedInsertState::set_release_keys(std::vector<std::uint16_t> keys) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return;
  release_keys_ = std::move(keys);  // a move cannot fail halfway
}

void SharedInsertState::set_latest_target(TargetInfo target) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return;
  try {
    latest_target_ = std::move(target);
  } catch (...) {
    // The stored target may be half-assigned: nobody may rely on it any more.
    poisoned_ = true;
  }
}

bool SharedInsertState::poisoned() const {
  std::lock_guard lock(mutex_);
  return poisoned_;
}

}  // namespace quorvel::insert

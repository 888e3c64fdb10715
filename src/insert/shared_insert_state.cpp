#include "insert/shared_insert_state.h"

#include <utility>

namespace quorvel::insert {

SharedInsertState::SharedInsertState(std::vector<std::uint16_t> release_keys)
    : release_keys_(std::move(release_keys)) {}

std::vector<std::uint16_t> SharedInsertState::release_keys() const {
  return lock_.read([&] { return release_keys_; }, [] { return std::vector<std::uint16_t>{}; });
}

std::optional<TargetInfo> SharedInsertState::latest_target() const {
  return lock_.read([&] { return latest_target_; }, [] { return std::optional<TargetInfo>(); });
}

void SharedInsertState::set_release_keys(std::vector<std::uint16_t> keys) {
  lock_.run([&] { release_keys_ = std::move(keys); }, [] {});  // a move cannot fail halfway
}

void SharedInsertState::set_latest_target(TargetInfo target) {
  // The stored target may be half-assigned when this throws: nobody may rely on it any more.
  lock_.run([&] { latest_target_ = std::move(target); }, [] {});
}

bool SharedInsertState::poisoned() const { return lock_.poisoned(); }

}  // namespace quorvel::insert

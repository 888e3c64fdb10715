#pragma once
// The one record shared by the insertion worker, the shortcut thread and `window_title`:
// the current shortcut's release keys and the latest target in another program. The lock
// is held only to copy a field in or out.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/poisonable_lock.h"
#include "insert/target.h"

namespace quorvel::insert {

class SharedInsertState {
 public:
  explicit SharedInsertState(std::vector<std::uint16_t> release_keys = {});

  // Readers of a poisoned record get empty release keys and no latest target.
  std::vector<std::uint16_t> release_keys() const;
  std::optional<TargetInfo> latest_target() const;

  // Writers of a poisoned record skip the write.
  void set_release_keys(std::vector<std::uint16_t> keys);
  void set_latest_target(TargetInfo target);

  // Marks the record as left half-written by a holder that failed (a copy that threw).
  bool poisoned() const;

 private:
  PoisonableLock lock_;
  std::vector<std::uint16_t> release_keys_;
  std::optional<TargetInfo> latest_target_;
};

}  // namespace quorvel::insert

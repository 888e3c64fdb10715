#pragma once
// One program per user session: a named mutex in the session's namespace is the lock; a
// launch that finds it held hands its arguments to the running instance's message window
// in WM_COPYDATA and ends.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/result.h"
#include "platform/windows/handle.h"

namespace quorvel::platform::windows {

// Held for the life of the first instance.
class InstanceLock {
 public:
  explicit InstanceLock(Handle mutex) : mutex_(std::move(mutex)) {}

 private:
  Handle mutex_;
};

struct AlreadyRunning {};

// The lock of `name`, or AlreadyRunning when another process holds it.
Result<std::variant<InstanceLock, AlreadyRunning>> claim_instance_lock(const wchar_t* name);

// Hands `arguments` to the message window of class `window_class`. The running instance
// may still be starting, so its window is looked for during `wait_ms`.
Status hand_over_arguments(const wchar_t* window_class, const std::vector<std::string>& arguments,
                           unsigned wait_ms = 10000);

}  // namespace quorvel::platform::windows

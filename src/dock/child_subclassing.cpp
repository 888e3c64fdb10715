#include "dock/child_subclassing.h"

namespace quorvel::dock {

DelayedChildSubclassing::DelayedChildSubclassing(PanelPlacement& placement,
                                                 platform::Clock& clock, std::uint32_t delay_ms) {
  const std::uint64_t deadline = clock.now_ms() + delay_ms;
  thread_ = std::jthread([&placement, &clock, deadline](std::stop_token stop) {
    if (!clock.wait_until_ms(deadline, stop)) return;
    // Nobody waits for this: a UI thread that is gone leaves the children as they are.
    (void)placement.panel().post_to_ui_thread([&placement] { placement.subclass_child_windows(); });
  });
}

DelayedChildSubclassing::~DelayedChildSubclassing() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace quorvel::dock

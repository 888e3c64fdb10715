#pragma once
// The web view creates its windows after start-up; two seconds later the panel's child
// windows get the same subclass as the panel, so clicks on the page follow its activation
// rule. A short-lived thread waits and then hands the work to the UI thread.

#include <cstdint>
#include <thread>

#include "dock/panel_placement.h"
#include "platform/api/clock.h"

namespace quorvel::dock {

inline constexpr std::uint32_t kChildSubclassDelayMs = 2000;

class DelayedChildSubclassing {
 public:
  // Starts the wait. The placement must outlive the UI thread's run of the queued work.
  DelayedChildSubclassing(PanelPlacement& placement, platform::Clock& clock,
                          std::uint32_t delay_ms = kChildSubclassDelayMs);
  // Cancels a wait still running and joins the thread.
  ~DelayedChildSubclassing();
  DelayedChildSubclassing(const DelayedChildSubclassing&) = delete;
  DelayedChildSubclassing& operator=(const DelayedChildSubclassing&) = delete;

 private:
  std::jthread thread_;
};

}  // namespace quorvel::dock

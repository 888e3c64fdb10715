#pragma once
// Shows badges in the badge window. Lives on the thread that owns the window (the shortcut
// thread) and is used only there; each badge replaces the one on screen and gets its own
// full display time.

#include <optional>
#include <string>

#include "badge/badge_tone.h"
#include "platform/api/badge_window.h"
#include "platform/api/geometry.h"
#include "platform/api/monitors.h"

namespace quorvel::badge {

// One badge as handed to the window's thread: the already shortened text, where to put it
// and its tone.
struct BadgeRequest {
  std::string text;
  std::optional<platform::Rect> anchor;
  BadgeTone tone = BadgeTone::Warning;
};

class BadgePresenter {
 public:
  BadgePresenter(platform::BadgeWindow& window, platform::Monitors& monitors);
  BadgePresenter(const BadgePresenter&) = delete;
  BadgePresenter& operator=(const BadgePresenter&) = delete;

  // Measures, places and shows the badge and restarts its timer. A window that cannot be
  // created drops the badge; the next one tries again.
  void show(const BadgeRequest& request);

 private:
  platform::BadgeWindow& window_;
  platform::Monitors& monitors_;
};

}  // namespace quorvel::badge

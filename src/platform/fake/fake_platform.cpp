#include "platform/fake/fake_platform.h"

#include "platform/fake/fake_badge_window.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_panel_window.h"
#include "platform/fake/fake_shortcut_loop.h"
#include "platform/fake/fake_system.h"

namespace quorvel::platform::fake {

Result<std::unique_ptr<Platform>> make_fake_platform(const std::string& scene_file) {
  auto platform = std::make_unique<Platform>();
  platform->clock = std::make_unique<FakeClock>();
  platform->system = std::make_unique<FakeSystem>();
  auto monitors = std::make_unique<FakeMonitors>();
  platform->panel_window = std::make_unique<FakePanelWindow>(*monitors);
  platform->monitors = std::move(monitors);
  platform->badge_window = std::make_unique<FakeBadgeWindow>();
  platform->shortcut_loop = std::make_unique<FakeShortcutLoop>();
  return platform;
}

}  // namespace quorvel::platform::fake

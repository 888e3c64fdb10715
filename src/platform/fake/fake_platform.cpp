#include "platform/fake/fake_platform.h"

#include "platform/fake/fake_badge_window.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_panel_window.h"
#include "platform/fake/fake_shortcut_loop.h"

namespace quorvel::platform::fake {

Result<std::unique_ptr<Platform>> make_fake_platform(const std::string& scene_file) {
  auto platform = std::make_unique<Platform>();
  auto monitors = std::make_unique<FakeMonitors>();
  platform->panel_window = std::make_unique<FakePanelWindow>(*monitors);
  platform->monitors = std::move(monitors);
  platform->badge_window = std::make_unique<FakeBadgeWindow>();
  platform->shortcut_loop = std::make_unique<FakeShortcutLoop>();
  return platform;
}

}  // namespace quorvel::platform::fake

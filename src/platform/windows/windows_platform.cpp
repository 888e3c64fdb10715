#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/windows/win_badge_window.h"
#include "platform/windows/win_clipboard.h"
#include "platform/windows/win_desktop.h"
#include "platform/windows/win_monitors.h"
#include "platform/windows/win_shortcut_loop.h"
#include "platform/windows/windows_system.h"

namespace quorvel::platform::windows {
namespace {

class WindowsClock final : public Clock {
 public:
  std::uint64_t now_ms() override { return ::GetTickCount64(); }
  void sleep_ms(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::int64_t wall_time_ms() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

}  // namespace

Result<std::unique_ptr<Platform>> make_windows_platform() {
  auto platform = std::make_unique<Platform>();
  platform->clock = std::make_unique<WindowsClock>();
  platform->system = std::make_unique<WindowsSystem>();
  platform->monitors = std::make_unique<WindowsMonitors>();
  platform->badge_window = std::make_unique<WindowsBadgeWindow>();
  platform->shortcut_loop = std::make_unique<WindowsShortcutLoop>();
  platform->desktop = std::make_unique<WindowsDesktop>();
  platform->clipboard = std::make_unique<WindowsClipboard>();
  return platform;
}

}  // namespace quorvel::platform::windows

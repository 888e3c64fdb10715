#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "platform/api/platform.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/scene.h"

namespace quorvel::platform::fake {

// The in-memory desktop. With a scene file, the desktop and its timeline come from it; the
// timeline runs on real time (quorvel-bridge --desktop fake --scene FILE).
Result<std::unique_ptr<Platform>> make_fake_platform(const std::string& scene_file);

// A fake platform with its desktop and clock in reach, for tests: stage and read the desktop,
// move the clock. The platform's desktop, automation and clipboard are views of `desktop`.
struct FakeDesktopPlatform {
  std::unique_ptr<Platform> platform;
  std::shared_ptr<FakeDesktop> desktop;
  std::shared_ptr<FakeClock> clock;
};

Result<FakeDesktopPlatform> make_fake_desktop_platform(const Scene& scene, ClockMode mode = ClockMode::Virtual);
// Loads the scene file first; failures name the file.
Result<FakeDesktopPlatform> load_fake_desktop_platform(const std::string& scene_file,
                                                       ClockMode mode = ClockMode::Virtual);

}  // namespace quorvel::platform::fake

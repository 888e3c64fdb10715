#include "platform/fake/fake_platform.h"

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_system.h"

namespace quorvel::platform::fake {

Result<std::unique_ptr<Platform>> make_fake_platform(const std::string& scene_file) {
  auto platform = std::make_unique<Platform>();
  platform->clock = std::make_unique<FakeClock>();
  platform->system = std::make_unique<FakeSystem>();
  return platform;
}

}  // namespace quorvel::platform::fake

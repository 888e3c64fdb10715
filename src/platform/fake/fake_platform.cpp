#include "platform/fake/fake_platform.h"

namespace quorvel::platform::fake {

Result<std::unique_ptr<Platform>> make_fake_platform(const std::string& scene_file) {
  auto platform = std::make_unique<Platform>();
  return platform;
}

}  // namespace quorvel::platform::fake

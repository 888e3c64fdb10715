#pragma once
// Helpers for tests of the paste steps and the clipboard service on the fake desktop.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "common/utf8.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/scene_loader.h"
#include "test_paths.h"

namespace quorvel::testing_support {

inline platform::fake::FakeDesktopPlatform fake_desk(const std::string& scene_json) {
  auto scene = platform::fake::parse_scene_text(scene_json);
  EXPECT_TRUE(scene.ok()) << scene.error();
  auto made = platform::fake::make_fake_desktop_platform(*scene);
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(*made);
}

inline platform::fake::FakeDesktopPlatform fake_desk_file(const std::string& name) {
  auto made = platform::fake::load_fake_desktop_platform(std::string(QUORVEL_TEST_DATA_DIR) + "/scenes/" + name);
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(*made);
}

// Waits in real time for something another thread does (a timer that fired).
inline bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace quorvel::testing_support

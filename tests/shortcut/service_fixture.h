/*
 * Runs a real ShortcutService against fakes, so that tests can stage a foreground change and see
 * how it reacts. start() wires the fixture's members into the service's links and waits until the
 * first evaluation is done. After that, the bring_ methods swap the staged program and raise the
 * window event, and the recorded events, key writes and counters show the outcome.
 */
#pragma once
// A shortcut service on the fake loop, with a staged foreground program, recorded events,
// release keys and focus-changed jobs.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/fake_badge_window.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_shortcut_loop.h"
#include "shortcut/service.h"
#include "shortcut/manual_clock.h"
#include "support/recorded_events.h"

namespace quorvel::shortcut::testing {

inline constexpr std::uint32_t kCtrlShift = platform::kModControl | platform::kModShift;

class ShortcutServiceTest : public ::testing::Test {
 protected:
  // The service holds pointers to the fixture's members, so it is stopped while they still exist.
  // A test that never called start() has none.
  ~ShortcutServiceTest() override {
    if (service) service->stop();
  }

  void start(std::string_view stored_text, std::vector<std::string> programs) {
    ShortcutLinks links;
    links.loop = &loop;
    links.clock = &clock;
    links.events = &events;
    // May be called from the service's own thread, hence the lock around the staged program and
    // the counter.
    links.read_foreground = [this] {
      std::lock_guard lock(mutex);
      ++foreground_reads;
      return foreground;
    };
    links.set_release_keys = [this](std::vector<std::uint16_t> keys) {
      {
        std::lock_guard lock(mutex);
        release_key_writes.push_back(std::move(keys));
      }
      // Called after the lock is released, so a test's hook may lock mutex itself; std::mutex
      // cannot be locked twice by one thread.
      if (on_release_keys) on_release_keys();
    };
    links.send_focus_changed = [this] { ++focus_jobs; };
    links.badge_window = &badge_window;
    links.monitors = &monitors;
    service = ShortcutService::start(std::move(links), startup_shortcut(stored_text), std::move(programs));
    loop.settle();  // the thread's own set-up and first evaluation
  }

  // Another program comes to the front: the foreground hook fires for its window.
  void bring_to_front(ForegroundProgram program, platform::WindowHandle window = 0x100) {
    {
      std::lock_guard lock(mutex);
      foreground = std::move(program);
    }
    // Raised after the new program is stored and the lock released, because handling the event
    // reads the program back through read_foreground, which takes the same lock.
    loop.raise_win_event(platform::kEventSystemForeground, window);
  }
  void bring_program(const std::string& file_name) {
    bring_to_front({ForegroundProgram::Kind::Other, file_name});
  }
  void bring_panel() { bring_to_front({ForegroundProgram::Kind::Own, std::nullopt}); }

  std::vector<Json> status_events() const { return events.payloads(kHotkeyStatusEvent); }
  int register_attempts() const {
    int count = 0;
    for (const auto& call : loop.hot_key_calls()) {
      count += call.kind == platform::fake::HotKeyCall::Kind::Register ? 1 : 0;
    }
    return count;
  }

  platform::fake::FakeShortcutLoop loop;
  platform::fake::FakeMonitors monitors;
  platform::fake::FakeBadgeWindow badge_window;
  ManualClock clock;
  quorvel::testing::RecordedEvents events;
  std::mutex mutex;
  // The program in front at start: an empty list registers the shortcut, a list without
  // notepad.exe does not.
  ForegroundProgram foreground{ForegroundProgram::Kind::Other, std::string("notepad.exe")};
  int foreground_reads = 0;
  std::vector<std::vector<std::uint16_t>> release_key_writes;
  std::function<void()> on_release_keys;
  // Atomic because its callback counts without taking the mutex.
  std::atomic<int> focus_jobs{0};
  // Declared last so that it is destroyed first, before the members its links point to.
  std::unique_ptr<ShortcutService> service;
};

// Builds the expected payload with the same to_json on a HotkeyStatus, ready to compare with
// status_events().
inline Json status_json(const std::string& combo, bool active, bool conflict,
                        std::vector<std::string> programs) {
  return to_json(HotkeyStatus{combo, active, conflict, std::move(programs)});
}

}  // namespace quorvel::shortcut::testing

#pragma once
// The shortcut service: owns the global insert shortcut on its own thread (hot key,
// foreground and focus watching, the badge window), publishes the shortcut's status and
// takes commands from other threads through its queue and a posted wake-up.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/events.h"
#include "platform/api/badge_window.h"
#include "platform/api/clock.h"
#include "platform/api/monitors.h"
#include "platform/api/shortcut_loop.h"
#include "shortcut/command_queue.h"
#include "shortcut/hotkey_status.h"
#include "shortcut/published_status.h"
#include "shortcut/scope.h"
#include "shortcut/shortcut.h"

namespace quorvel::shortcut {

// The hot-key identifier, from the application range 0x0000-0xBFFF.
inline constexpr int kHotKeyId = 0x0E51;

// How long set_hotkey and set_allowlist wait for the thread's status, and how often they look.
inline constexpr std::uint64_t kStatusWaitMs = 500;
inline constexpr std::uint32_t kStatusPollMs = 10;

inline constexpr const char* kHotkeyEvent = "hotkey";
inline constexpr const char* kHotkeyStatusEvent = "hotkey-status";

// What the shortcut thread reaches outside itself. All but `clock` are used only on the
// shortcut thread; the callbacks must not block for long.
struct ShortcutLinks {
  platform::ShortcutLoop* loop = nullptr;
  platform::Clock* clock = nullptr;
  bridge::EventSink* events = nullptr;
  // What is in front, read at each scope evaluation that needs it.
  std::function<ForegroundProgram()> read_foreground;
  // Replaces the release keys in the insertion engine's shared state.
  std::function<void(std::vector<std::uint16_t>)> set_release_keys;
  // Hands a focus-changed job to the insertion worker.
  std::function<void()> send_focus_changed;
  // The badge window and the monitors it is placed on; without either, badges are dropped.
  platform::BadgeWindow* badge_window = nullptr;
  platform::Monitors* monitors = nullptr;
};

// The shortcut start-up works with: the stored text parsed, or the default when that text
// no longer parses (silently: the stored text is left as it is).
Shortcut startup_shortcut(std::string_view stored_text);

class ShortcutThread;

class ShortcutService {
 public:
  // Starts the thread and returns once it has handed back its thread identifier; the
  // thread then installs its hooks and runs its first scope evaluation on its own.
  static std::unique_ptr<ShortcutService> start(ShortcutLinks links, Shortcut shortcut,
                                                std::vector<std::string> program_list);
  ~ShortcutService();
  ShortcutService(const ShortcutService&) = delete;
  ShortcutService& operator=(const ShortcutService&) = delete;

  // The published status (the empty status when its lock is poisoned).
  HotkeyStatus status() const;

  // Queues the command and wakes the thread. Failures to wake it are ignored.
  void post(ShortcutCommand command);

  // Reads the status until its combo and program list are the expected ones, every 10 ms,
  // giving up after 500 ms with the status last read.
  HotkeyStatus wait_for_status(const std::string& combo,
                               const std::vector<std::string>& program_list) const;

  // Posts Stop and waits for the thread to end (its hot key is unregistered). Idempotent.
  void stop();

 private:
  ShortcutService(ShortcutLinks links, Shortcut shortcut, std::vector<std::string> program_list);

  ShortcutLinks links_;
  PublishedStatus published_;
  LockedQueue<ShortcutCommand> queue_;
  std::uint32_t thread_id_ = 0;
  std::unique_ptr<ShortcutThread> thread_state_;
  std::thread thread_;
};

}  // namespace quorvel::shortcut

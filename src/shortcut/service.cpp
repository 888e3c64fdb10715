/*
 * Runs a ShortcutThread on a std::thread and is the side other threads talk to. Commands go in
 * through queue_ followed by a wake-up, and their effect comes back as the status in published_,
 * which wait_for_status polls. start() waits for the thread identifier because post() needs it,
 * and the destructor joins the thread before the members it uses are destroyed.
 */
#include "shortcut/service.h"

#include <future>

#include "shortcut/shortcut_thread.h"

namespace quorvel::shortcut {

Shortcut startup_shortcut(std::string_view stored_text) {
  auto parsed = parse_shortcut(stored_text);
  return parsed ? std::move(parsed.value()) : default_shortcut();
}

ShortcutService::ShortcutService(ShortcutLinks links, Shortcut shortcut,
                                 std::vector<std::string> program_list)
    : links_(std::move(links)),
      published_(HotkeyStatus{shortcut.text, false, false, program_list}) {
  // ShortcutThread keeps references to links_, published_ and queue_, so these members must
  // outlive it.
  thread_state_ = std::make_unique<ShortcutThread>(links_, published_, queue_, std::move(shortcut),
                                                   std::move(program_list));
}

std::unique_ptr<ShortcutService> ShortcutService::start(ShortcutLinks links, Shortcut shortcut,
                                                        std::vector<std::string> program_list) {
  std::unique_ptr<ShortcutService> service(
      new ShortcutService(std::move(links), std::move(shortcut), std::move(program_list)));
  std::promise<std::uint32_t> started;
  auto thread_id = started.get_future();
  ShortcutThread* state = service->thread_state_.get();
  service->thread_ = std::thread([state, started = std::move(started)]() mutable {
    state->run(std::move(started));
  });
  // Blocks until run() has opened the message queue, so a later post() has a queue to wake.
  service->thread_id_ = thread_id.get();
  return service;
}

ShortcutService::~ShortcutService() { stop(); }

HotkeyStatus ShortcutService::status() const { return published_.read(); }

void ShortcutService::post(ShortcutCommand command) {
  queue_.push(std::move(command));
  (void)links_.loop->post_wake_up(thread_id_);
}

HotkeyStatus ShortcutService::wait_for_status(const std::string& combo,
                                              const std::vector<std::string>& program_list) const {
  platform::Clock& clock = *links_.clock;
  const std::uint64_t start = clock.now_ms();
  for (;;) {
    // A poisoned lock yields the combo "", which matches no parsed shortcut, so the wait then runs
    // its full time.
    HotkeyStatus status = published_.read();
    if (status.combo == combo && status.allowlist == program_list) return status;
    if (clock.now_ms() - start > kStatusWaitMs) return status;
    clock.sleep_ms(kStatusPollMs);
  }
}

void ShortcutService::stop() {
  if (!thread_.joinable()) return;
  // Stop goes to the back of the queue, so commands posted earlier still run first.
  post(Stop{});
  thread_.join();
}

}  // namespace quorvel::shortcut

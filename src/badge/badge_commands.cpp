/*
 * Connects show_badge to its two ends through callbacks: one asks the worker for an anchor, the
 * other posts the badge to the shortcut thread.
 */
#include "badge/badge_commands.h"

#include "badge/show_badge.h"
#include "shortcut/command_queue.h"

namespace quorvel::badge {

void register_badge_commands(bridge::Registry& registry, insert::InsertWorker* worker,
                             shortcut::ShortcutService* shortcut_thread) {
  // The callbacks hold raw pointers, so both objects must live as long as the command can be
  // called.
  add_show_badge_command(
      registry,
      [worker](std::chrono::milliseconds wait) -> std::optional<platform::Rect> {
        if (worker == nullptr) return std::nullopt;
        return worker->request_anchor(wait);
      },
      [shortcut_thread](BadgeRequest request) {
        if (shortcut_thread != nullptr) shortcut_thread->post(shortcut::ShowBadge{std::move(request)});
      });
}

}  // namespace quorvel::badge

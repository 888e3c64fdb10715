/*
 * Keeps the hot key registered or not according to the program in front, on one thread driven by
 * its message loop. Foreground events and queued commands lead to evaluate_scope, which decides
 * and acts, and publish then stores the outcome and reports a change. A hot-key message only emits
 * an event. busy_ guards the state against hook calls that arrive in the middle of that work.
 */
#include "shortcut/shortcut_thread.h"

#include <type_traits>

namespace quorvel::shortcut {

using platform::kEventObjectFocus;
using platform::kEventSystemForeground;

ShortcutThread::ShortcutThread(const ShortcutLinks& links, PublishedStatus& published,
                               LockedQueue<ShortcutCommand>& queue, Shortcut shortcut,
                               std::vector<std::string> program_list)
    : links_(links),
      published_(published),
      queue_(queue),
      shortcut_(std::move(shortcut)),
      program_list_(std::move(program_list)) {}

void ShortcutThread::run(std::promise<std::uint32_t> started) {
  platform::ShortcutLoop& loop = *links_.loop;
  // The message queue has to be open before the identifier is handed out, since start() then
  // returns and other threads may post at once.
  started.set_value(loop.open_queue());

  auto hook = [this](std::uint32_t event, platform::WindowHandle window) {
    on_win_event(event, window);
  };
  const platform::HookHandle foreground_hook = loop.set_win_event_hook(kEventSystemForeground, hook);
  const platform::HookHandle focus_hook = loop.set_win_event_hook(kEventObjectFocus, hook);

  {
    Busy busy(busy_);
    evaluate_scope();
  }

  platform::LoopMessage message;
  while (loop.get_message(message)) {
    if (message.window == 0 && message.message == platform::kWmHotKey) {
      if (message.wparam == static_cast<std::uint64_t>(kHotKeyId)) emit(kHotkeyEvent, Json(nullptr));
    } else if (message.window == 0 && message.message == platform::kWakeUpMessage) {
      // One wake-up drains the whole queue, so a later one may find it empty and do nothing.
      if (!drain_commands()) break;
    } else {
      loop.dispatch(message);
    }
  }

  if (foreground_hook != 0) loop.unhook_win_event(foreground_hook);
  if (focus_hook != 0) loop.unhook_win_event(focus_hook);
  if (badge_) {
    // The window outlives this thread on this side of the platform: take the badge down
    // so its timer never fires on a thread that no longer pumps.
    links_.badge_window->kill_timer();
    links_.badge_window->hide();
    badge_.reset();
  }
  loop.close_queue();
}

void ShortcutThread::on_win_event(std::uint32_t event, platform::WindowHandle window) {
  if (busy_) return;
  Busy busy(busy_);
  if (event == kEventSystemForeground) evaluate_scope();
  // Sent for both kinds of event, after the scope has been settled; a zero window is not reported.
  if (window != 0 && links_.send_focus_changed) links_.send_focus_changed();
}

bool ShortcutThread::drain_commands() {
  while (auto command = queue_.try_pop()) {
    Busy busy(busy_);
    const bool keep_going = std::visit(
        [this](auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, SetShortcut>) {
            // The old combination must go first: register_hot_key returns at once while
            // registered_ is set, so the new keys would not be registered.
            unregister_hot_key();
            // The failure belonged to the old combination. If the evaluation below makes no
            // attempt, as with Unregister or Keep, it would otherwise be published for the new
            // one.
            conflict_ = false;
            if (links_.set_release_keys) links_.set_release_keys(release_keys(c.shortcut));
            shortcut_ = std::move(c.shortcut);
            // With the panel in front and a non-empty list this decides Keep, so the new
            // combination stays unregistered until a later evaluation decides Register.
            evaluate_scope();
          } else if constexpr (std::is_same_v<T, SetAllowlist>) {
            // The registration stays while the new list is looked at.
            program_list_ = std::move(c.programs);
            evaluate_scope();
          } else if constexpr (std::is_same_v<T, ShowBadge>) {
            show_badge(c.request);
          } else if constexpr (std::is_same_v<T, Stop>) {
            unregister_hot_key();
            // Ends the draining at once; commands queued behind Stop are not run.
            return false;
          }
          return true;
        },
        *command);
    if (!keep_going) return false;
  }
  return true;
}

void ShortcutThread::show_badge(const badge::BadgeRequest& request) {
  if (links_.badge_window == nullptr || links_.monitors == nullptr) return;
  if (!badge_) badge_.emplace(*links_.badge_window, *links_.monitors);
  badge_->show(request);
}

void ShortcutThread::evaluate_scope() {
  ScopeDecision decision = ScopeDecision::Register;
  // An empty list means everywhere, so the foreground program is not even read.
  if (!program_list_.empty()) {
    const ForegroundProgram foreground =
        links_.read_foreground ? links_.read_foreground() : ForegroundProgram{};
    decision = decide_scope(program_list_, foreground);
  }
  switch (decision) {
    case ScopeDecision::Register:
      register_hot_key();
      break;
    case ScopeDecision::Unregister:
      unregister_hot_key();
      break;
    case ScopeDecision::Keep:
      break;
  }
  publish();
}

void ShortcutThread::register_hot_key() {
  if (registered_) return;
  // Without MOD_NOREPEAT a held combination would insert section after section.
  if (links_.loop->register_hot_key(kHotKeyId, shortcut_.modifiers | platform::kModNoRepeat,
                                    shortcut_.key)) {
    registered_ = true;
    conflict_ = false;
  } else {
    // registered_ stays false, so a later evaluation that decides Register tries again.
    conflict_ = true;
  }
}

void ShortcutThread::unregister_hot_key() {
  if (!registered_) return;
  (void)links_.loop->unregister_hot_key(kHotKeyId);
  registered_ = false;
}

void ShortcutThread::publish() {
  const HotkeyStatus status{shortcut_.text, registered_, conflict_, program_list_};
  // Stored before the event goes out, so a reader prompted by it finds the new status. An
  // unchanged status sends nothing.
  if (published_.store(status)) emit(kHotkeyStatusEvent, to_json(status));
}

void ShortcutThread::emit(const char* name, Json payload) {
  if (links_.events == nullptr) return;
  try {
    links_.events->emit(name, std::move(payload));
  } catch (...) {
    // Nobody waits for an event; a page that cannot take one misses it.
  }
}

}  // namespace quorvel::shortcut

#pragma once
// The shortcut thread's own state and work: its loop, the hook procedure, scope
// evaluation and publishing. Only the shortcut thread touches an object of this class.

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "badge/badge_presenter.h"
#include "platform/api/shortcut_loop.h"
#include "shortcut/command_queue.h"
#include "shortcut/published_status.h"
#include "shortcut/service.h"

namespace quorvel::shortcut {

class ShortcutThread {
 public:
  ShortcutThread(const ShortcutLinks& links, PublishedStatus& published, LockedQueue<ShortcutCommand>& queue,
                 Shortcut shortcut, std::vector<std::string> program_list);

  // The thread's body: hands its identifier to `started`, installs the hooks, evaluates
  // once, then serves messages until Stop or WM_QUIT.
  void run(std::promise<std::uint32_t> started);

 private:
  // Marks the state in use; a hook call arriving meanwhile (re-entrantly, from inside a
  // call that pumps messages) is dropped.
  class Busy {
   public:
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    bool& flag_;
  };

  void on_win_event(std::uint32_t event, platform::WindowHandle window);
  // Runs every queued command in order; false when Stop was among them.
  bool drain_commands();
  void evaluate_scope();
  void register_hot_key();
  void unregister_hot_key();
  void show_badge(const badge::BadgeRequest& request);
  void publish();
  void emit(const char* name, Json payload);

  const ShortcutLinks& links_;
  PublishedStatus& published_;
  LockedQueue<ShortcutCommand>& queue_;
  Shortcut shortcut_;
  std::vector<std::string> program_list_;
  bool registered_ = false;
  bool conflict_ = false;
  bool busy_ = false;
  // Created on the thread by the first badge, then reused.
  std::optional<badge::BadgePresenter> badge_;
};

}  // namespace quorvel::shortcut

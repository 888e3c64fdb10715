#pragma once
// The one thread that talks to the accessibility bus. libatspi is not made for concurrent
// callers and delivers its events through a GLib main context, so this thread owns both:
// every other thread hands it a function and waits for the answer.
//
// It also follows the keyboard focus from the bus's focus events, which is where the
// focused element of the desktop comes from.

#include <atspi/atspi.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "common/result.h"

namespace quorvel::platform::linux_desktop {

class AtspiHub {
 public:
  // Connects to the accessibility bus (started on demand by the session bus).
  static Result<std::unique_ptr<AtspiHub>> start();
  ~AtspiHub();
  AtspiHub(const AtspiHub&) = delete;
  AtspiHub& operator=(const AtspiHub&) = delete;

  // Runs `work` on the hub thread and waits for it. Must not be called from the hub thread.
  template <typename F>
  auto call(F&& work) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    std::packaged_task<R()> task(std::forward<F>(work));
    auto done = task.get_future();
    post([&task] { task(); });
    return done.get();
  }
  // Runs `work` on the hub thread later.
  void post(std::function<void()> work);

  // Hub thread: the element that last reported taking the keyboard focus and still holds it,
  // else one found by searching the active window; a new reference, or null.
  AtspiAccessible* focused_element();

  // Called on the hub thread each time an element takes the keyboard focus.
  void set_focus_listener(std::function<void()> listener);

 private:
  AtspiHub() = default;
  void run(std::promise<Result<bool>> started);
  void on_focus(AtspiAccessible* source);
  static void on_event(AtspiEvent* event, void* self);

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  AtspiEventListener* listener_ = nullptr;
  AtspiAccessible* focused_ = nullptr;  // hub thread only
  std::mutex listener_mutex_;
  std::function<void()> focus_listener_;
  std::thread thread_;
};

// Hub-thread helpers shared by the automation element and the desktop's caret.
bool has_state(AtspiAccessible* accessible, AtspiStateType state);

}  // namespace quorvel::platform::linux_desktop

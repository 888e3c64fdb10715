#include "platform/linux/atspi_hub.h"

#include <vector>

namespace quorvel::platform::linux_desktop {
namespace {

// A search of the active window for the focused element stops after this many elements, so
// a huge tree (a long table) cannot stall the worker.
constexpr int kSearchLimit = 4000;

AtspiAccessible* search_focused(AtspiAccessible* node, int& budget, int depth) {
  if (node == nullptr || --budget < 0 || depth > 64) return nullptr;
  if (has_state(node, ATSPI_STATE_FOCUSED)) return static_cast<AtspiAccessible*>(g_object_ref(node));
  const gint count = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < count && budget > 0; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
    if (child == nullptr) continue;
    AtspiAccessible* found = search_focused(child, budget, depth + 1);
    g_object_unref(child);
    if (found) return found;
  }
  return nullptr;
}

}  // namespace

bool has_state(AtspiAccessible* accessible, AtspiStateType state) {
  AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
  if (states == nullptr) return false;
  const bool present = atspi_state_set_contains(states, state);
  g_object_unref(states);
  return present;
}

Result<std::unique_ptr<AtspiHub>> AtspiHub::start() {
  std::unique_ptr<AtspiHub> hub(new AtspiHub());
  std::promise<Result<bool>> started;
  auto ready = started.get_future();
  hub->thread_ = std::thread([raw = hub.get(), promise = std::move(started)]() mutable {
    raw->run(std::move(promise));
  });
  Result<bool> outcome = ready.get();
  if (!outcome) {
    hub->thread_.join();
    return fail(outcome.error());
  }
  return hub;
}

void AtspiHub::run(std::promise<Result<bool>> started) {
  context_ = g_main_context_new();
  g_main_context_push_thread_default(context_);
  const int status = atspi_init();
  if (status != 0 && status != 1) {  // 1: already initialised in this process
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
    context_ = nullptr;
    started.set_value(fail("cannot reach the accessibility bus"));
    return;
  }
  atspi_set_main_context(context_);
  loop_ = g_main_loop_new(context_, FALSE);
  listener_ = atspi_event_listener_new(&AtspiHub::on_event, this, nullptr);
  GError* error = nullptr;
  if (!atspi_event_listener_register(listener_, "object:state-changed:focused", &error)) {
    if (error) g_error_free(error);
    // Without focus events the search of the active window still finds the focus.
  }
  started.set_value(true);
  g_main_loop_run(loop_);

  atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
  g_object_unref(listener_);
  if (focused_) g_object_unref(focused_);
  focused_ = nullptr;
  // Work posted after the loop ended still runs, so no caller waits forever.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_loop_unref(loop_);
  g_main_context_pop_thread_default(context_);
}

AtspiHub::~AtspiHub() {
  if (thread_.joinable()) {
    post([this] { g_main_loop_quit(loop_); });
    thread_.join();
  }
  if (context_) g_main_context_unref(context_);
}

void AtspiHub::post(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      context_, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void AtspiHub::on_event(AtspiEvent* event, void* self) {
  if (event->detail1 == 1 && event->source != nullptr) static_cast<AtspiHub*>(self)->on_focus(event->source);
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiHub::on_focus(AtspiAccessible* source) {
  g_object_ref(source);
  if (focused_) g_object_unref(focused_);
  focused_ = source;
  std::function<void()> listener;
  {
    std::lock_guard lock(listener_mutex_);
    listener = focus_listener_;
  }
  if (listener) listener();
}

void AtspiHub::set_focus_listener(std::function<void()> listener) {
  std::lock_guard lock(listener_mutex_);
  focus_listener_ = std::move(listener);
}

AtspiAccessible* AtspiHub::focused_element() {
  if (focused_ && has_state(focused_, ATSPI_STATE_FOCUSED)) {
    return static_cast<AtspiAccessible*>(g_object_ref(focused_));
  }
  // No focus event seen yet (the focus was set before we started listening), or it went
  // stale: look in the active window of each program.
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (desktop == nullptr) return nullptr;
  AtspiAccessible* found = nullptr;
  int budget = kSearchLimit;
  const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint a = 0; a < apps && !found; ++a) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, nullptr);
    if (app == nullptr) continue;
    const gint windows = atspi_accessible_get_child_count(app, nullptr);
    for (gint w = 0; w < windows && !found; ++w) {
      AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, nullptr);
      if (window == nullptr) continue;
      if (has_state(window, ATSPI_STATE_ACTIVE)) found = search_focused(window, budget, 0);
      g_object_unref(window);
    }
    g_object_unref(app);
  }
  g_object_unref(desktop);
  if (found) {
    if (focused_) g_object_unref(focused_);
    focused_ = static_cast<AtspiAccessible*>(g_object_ref(found));
  }
  return found;
}

}  // namespace quorvel::platform::linux_desktop

/*
 * Models the panel window as one record that the interface calls read and update, with operations
 * on the window also logged by name. Space for the side bar is held in the shared FakeMonitors,
 * which must outlive this object. Handlers stored by install_subclass are what the send_ methods
 * call, and posted tasks either run at once or wait in a queue. The mutex is not recursive, so it
 * is released before a handler, a task or the monitors are called; handlers and tasks can
 * therefore call back into the window.
 */
#include "platform/fake/fake_panel_window.h"

#include <algorithm>

namespace quorvel::platform::fake {

FakePanelWindow::FakePanelWindow(FakeMonitors& monitors) : monitors_(monitors) {
  record_.rect = Rect{100, 100, 500, 820};
}

void FakePanelWindow::set_missing(bool missing) {
  std::lock_guard lock(mutex_);
  record_.exists = !missing;
}

void FakePanelWindow::set_rect(const Rect& rect) {
  std::lock_guard lock(mutex_);
  record_.rect = rect;
}

void FakePanelWindow::set_minimized(bool minimized) {
  std::lock_guard lock(mutex_);
  record_.minimized = minimized;
}

void FakePanelWindow::set_children(std::vector<FakeChildWindow> children) {
  std::lock_guard lock(mutex_);
  children_ = std::move(children);
}

void FakePanelWindow::set_side_bar_refused(bool refused) {
  std::lock_guard lock(mutex_);
  side_bar_refused_ = refused;
}

void FakePanelWindow::set_defer_ui_tasks(bool defer) {
  std::lock_guard lock(mutex_);
  defer_ui_tasks_ = defer;
}

void FakePanelWindow::set_ui_thread_unreachable(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  ui_thread_error_ = std::move(error);
}

std::size_t FakePanelWindow::run_ui_tasks() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      // The lock covers only the taking of a task. A task may post more while deferral is on;
      // those join the queue, run in this same call and are included in the count.
      std::lock_guard lock(mutex_);
      if (ui_tasks_.empty()) return ran;
      task = std::move(ui_tasks_.front());
      ui_tasks_.pop_front();
    }
    task();
    ++ran;
  }
}

PanelMessageHandler* FakePanelWindow::handler_for(WindowHandle window) const {
  std::lock_guard lock(mutex_);
  const auto it = subclasses_.find(window);
  // Only the pointer leaves the lock. The handler is not owned here, so it must stay alive for as
  // long as messages may be sent to its window.
  return it == subclasses_.end() ? nullptr : it->second;
}

void FakePanelWindow::send_activate(WindowHandle window, bool inactive) {
  if (auto* handler = handler_for(window)) handler->on_activate(window, inactive);
}

MouseActivateAnswer FakePanelWindow::send_mouse_activate(WindowHandle window) {
  if (auto* handler = handler_for(window)) return handler->on_mouse_activate(window);
  return MouseActivateAnswer::Default;
}

void FakePanelWindow::send_display_change(WindowHandle window) {
  if (auto* handler = handler_for(window)) handler->on_display_change(window);
}

void FakePanelWindow::send_dpi_change(WindowHandle window) {
  if (auto* handler = handler_for(window)) handler->on_dpi_change(window);
}

bool FakePanelWindow::send_side_bar_notification(WindowHandle window, std::uint64_t code) {
  if (auto* handler = handler_for(window)) return handler->on_side_bar_notification(window, code);
  return false;
}

PanelWindowRecord FakePanelWindow::record() const {
  std::lock_guard lock(mutex_);
  PanelWindowRecord copy = record_;
  // The subclass list is filled in on the copy alone, from the handler map, so it comes in
  // ascending handle order and not in order of installation.
  for (const auto& [window, handler] : subclasses_) copy.subclassed.push_back(window);
  return copy;
}

void FakePanelWindow::clear_calls() {
  std::lock_guard lock(mutex_);
  record_.calls.clear();
}

std::optional<WindowHandle> FakePanelWindow::handle() {
  std::lock_guard lock(mutex_);
  if (!record_.exists) return std::nullopt;
  return kFakePanelHandle;
}

std::uint32_t FakePanelWindow::extended_style(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (window == kFakePanelHandle) return record_.extended_style;
  // A child whose style was never set reads as 0; the lookup also adds that entry, which is why
  // this needs the lock and a non-const map.
  return child_styles_[window];
}

void FakePanelWindow::set_extended_style(WindowHandle window, std::uint32_t style) {
  std::lock_guard lock(mutex_);
  record_.calls.push_back("set_extended_style");
  if (window != kFakePanelHandle) {
    child_styles_[window] = style;
    return;
  }
  // Writing the same style again adds to the call log but not to style_writes, so a test can tell
  // a real change from a repeated call.
  if (record_.extended_style != style) ++record_.style_writes;
  record_.extended_style = style;
}

bool FakePanelWindow::side_bar_register(std::uint32_t callback_message) {
  std::lock_guard lock(mutex_);
  record_.calls.push_back("side_bar_register");
  // A second registration is refused until side_bar_remove clears the first. Refused attempts are
  // logged too.
  if (side_bar_refused_ || !record_.exists || record_.side_bar_registered) return false;
  record_.side_bar_registered = true;
  record_.side_bar_callback_message = callback_message;
  return true;
}

Rect FakePanelWindow::side_bar_query_position(SideBarEdge edge, const Rect& proposed) {
  // Asked before this object's lock is taken, so the two mutexes are never held together here. The
  // query is answered even when no side bar is registered.
  const Rect granted = monitors_.query_side_bar(kFakePanelHandle, edge, proposed);
  std::lock_guard lock(mutex_);
  record_.calls.push_back("side_bar_query_position");
  record_.last_side_bar_query = granted;
  return granted;
}

void FakePanelWindow::side_bar_set_position(SideBarEdge edge, const Rect& rect) {
  bool registered;
  {
    std::lock_guard lock(mutex_);
    record_.calls.push_back("side_bar_set_position");
    // The flag is copied out so the reservation can be made after unlocking. Without a
    // registration the call is logged and reserves nothing.
    registered = record_.side_bar_registered;
    if (registered) {
      record_.side_bar_edge = edge;
      record_.side_bar_rect = rect;
    }
  }
  if (registered) monitors_.reserve_side_bar(kFakePanelHandle, edge, rect);
}

void FakePanelWindow::side_bar_remove(std::uint32_t callback_message) {
  {
    std::lock_guard lock(mutex_);
    record_.calls.push_back("side_bar_remove");
    record_.side_bar_registered = false;
    record_.side_bar_edge.reset();
    record_.side_bar_rect.reset();
  }
  // Gives the space back to the monitor's work area; it does nothing if no space was reserved.
  monitors_.release_side_bar(kFakePanelHandle);
}

// Follows the current rectangle, so a move to another monitor can change this answer and dpi(). No
// message is sent by itself; a test delivers one with send_dpi_change or send_display_change.
MonitorInfo FakePanelWindow::monitor() { return monitors_.nearest_to_rect(window_rect()); }

std::uint32_t FakePanelWindow::dpi() { return monitor().dpi; }

Rect FakePanelWindow::window_rect() {
  std::lock_guard lock(mutex_);
  return record_.rect;
}

void FakePanelWindow::move(const Rect& rect) {
  std::lock_guard lock(mutex_);
  record_.calls.push_back("move");
  record_.rect = rect;
}

void FakePanelWindow::set_topmost(std::optional<Rect> rect) {
  std::lock_guard lock(mutex_);
  // The two forms are logged under different names, so a test can see whether the call also placed
  // the window.
  record_.calls.push_back(rect ? "set_topmost_at" : "set_topmost");
  record_.topmost = true;
  if (rect) record_.rect = *rect;
}

Status FakePanelWindow::show() {
  std::lock_guard lock(mutex_);
  // Logged before the check, so an attempt on a missing window still appears in the calls.
  record_.calls.push_back("show");
  if (!record_.exists) return fail("the panel window is missing");
  record_.visible = true;
  return Status::success();
}

Status FakePanelWindow::unminimize() {
  std::lock_guard lock(mutex_);
  record_.calls.push_back("unminimize");
  if (!record_.exists) return fail("the panel window is missing");
  record_.minimized = false;
  return Status::success();
}

void FakePanelWindow::hide() {
  std::lock_guard lock(mutex_);
  record_.calls.push_back("hide");
  record_.visible = false;
}

// A refused activation leaves the foreground flag as it was; it does not clear it.
void FakePanelWindow::set_foreground() {
  std::lock_guard lock(mutex_);
  record_.calls.push_back("set_foreground");
  // Like SetForegroundWindow, a window that refuses activation does not come forward.
  if (!(record_.extended_style & kExStyleNoActivate)) record_.foreground = true;
}

std::vector<WindowHandle> FakePanelWindow::child_windows_of_own_thread() {
  std::lock_guard lock(mutex_);
  std::vector<WindowHandle> handles;
  for (const auto& child : children_) {
    if (child.own_thread) handles.push_back(child.handle);
  }
  return handles;
}

void FakePanelWindow::install_subclass(WindowHandle window, PanelMessageHandler& handler) {
  std::lock_guard lock(mutex_);
  record_.calls.push_back("install_subclass");
  // Installing again on the same window replaces its handler.
  subclasses_[window] = &handler;
}

Status FakePanelWindow::post_to_ui_thread(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    // An unreachable thread takes precedence over deferral, and the task is dropped. Tasks queued
    // earlier stay and can still be run by run_ui_tasks.
    if (ui_thread_error_) return fail(*ui_thread_error_);
    if (defer_ui_tasks_) {
      ui_tasks_.push_back(std::move(task));
      return Status::success();
    }
  }
  // Runs on the calling thread, before this method returns.
  task();
  return Status::success();
}

}  // namespace quorvel::platform::fake

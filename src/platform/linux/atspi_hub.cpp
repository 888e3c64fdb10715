#include "platform/linux/atspi_hub.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "common/trace.h"

namespace quorvel::platform::linux_desktop {
namespace {

// A search of the active windows for the focused element stops after this many elements,
// or after one call's time limit, so a huge tree (a long table) cannot stall the worker.
constexpr int kSearchLimit = 4000;

// After the shortcut's key comes up, the toolkit gives the field its focus back within a few
// milliseconds; until it has, the field that had the focus before the grab still counts.
constexpr std::chrono::milliseconds kGrabFocusGrace{1000};

using SteadyClock = std::chrono::steady_clock;

std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}

// The parent process of `pid` from /proc, or 0.
ProcessId parent_of(ProcessId pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto close = text.rfind(')');
  if (close == std::string::npos || close + 4 >= text.size()) return 0;
  // After ") S " comes the parent's id.
  try {
    return static_cast<ProcessId>(std::stoul(text.substr(close + 4)));
  } catch (...) {
    return 0;
  }
}

struct Search {
  AtspiBus& bus;
  int budget = kSearchLimit;
  SteadyClock::time_point deadline;
  bool exhausted() { return --budget < 0 || SteadyClock::now() >= deadline; }

  std::optional<AccessibleRef> focused_in(const AccessibleRef& node, int depth) {
    if (exhausted() || depth > 64) return std::nullopt;
    const auto states = bus.states(node);
    if (!states) return std::nullopt;
    if ((*states >> ATSPI_STATE_FOCUSED) & 1) return node;
    const std::int32_t count = bus.child_count(node).value_or(0);
    for (std::int32_t i = 0; i < count && budget > 0; ++i) {
      const auto child = bus.child_at(node, i);
      if (!child) continue;
      if (auto found = focused_in(*child, depth + 1)) return found;
    }
    return std::nullopt;
  }
};

}  // namespace

Result<std::unique_ptr<AtspiHub>> AtspiHub::start() {
  auto bus = AtspiBus::connect();
  if (!bus) return fail(bus.error());
  std::unique_ptr<AtspiHub> hub(new AtspiHub());
  hub->bus_ = std::move(*bus);
  hub->bus_->set_focus_handler([raw = hub.get()](const AccessibleRef& source) { raw->on_focus(source); });
  // The focus may have been set before we listened: find it now, so that a shortcut pressed
  // before any focus change still has a field to go to.
  (void)hub->focused_element();
  return hub;
}

AtspiHub::~AtspiHub() {
  if (bus_) bus_->set_focus_handler(nullptr);
}

void AtspiHub::on_focus(const AccessibleRef& source) {
  // Our own windows are never a target; following them would only ask our own UI thread.
  if (is_own_program(source)) return;
  std::function<void()> listener;
  {
    std::lock_guard lock(focus_mutex_);
    focused_ = source;
    listener = focus_listener_;
  }
  if (listener) listener();
}

void AtspiHub::set_focus_listener(std::function<void()> listener) {
  std::lock_guard lock(focus_mutex_);
  focus_listener_ = std::move(listener);
}

void AtspiHub::note_shortcut_grab(bool held) {
  if (!held) grab_released_ms_.store(steady_ms());
  grab_held_.store(held);
}

bool AtspiHub::focus_held_by_grab() const {
  if (grab_held_.load()) return true;
  const std::int64_t released = grab_released_ms_.load();
  return released != 0 && steady_ms() - released < kGrabFocusGrace.count();
}

std::optional<AccessibleRef> AtspiHub::focused_element() {
  std::optional<AccessibleRef> followed;
  {
    std::lock_guard lock(focus_mutex_);
    followed = focused_;
  }
  // During the grab the field is busy taking its focus back and forth: ask it nothing. An
  // element that has gone meanwhile fails its own reads later, as a live element does.
  if (followed && (focus_held_by_grab() || bus_->has_state(*followed, ATSPI_STATE_FOCUSED))) return followed;
  // No focus event seen yet (the focus was set before we started listening), or it went
  // stale: look in the active window of each program.
  auto found = search_active_windows();
  if (found) {
    std::lock_guard lock(focus_mutex_);
    if (focused_ == followed) focused_ = found;
  }
  return found;
}

bool AtspiHub::is_own_program(const AccessibleRef& app) {
  // Our own window and our web view's process answer from threads that may be waiting on
  // the insertion worker: never search them. A unique bus name is never given out twice, so
  // each program is looked up once, not at every focus event.
  {
    std::lock_guard lock(own_mutex_);
    if (const auto known = own_programs_.find(app.bus_name); known != own_programs_.end()) return known->second;
  }
  const auto pid = bus_->process_id(app);
  if (!pid) return false;
  const auto own = static_cast<ProcessId>(getpid());
  const bool ours = *pid == own || parent_of(*pid) == own;
  std::lock_guard lock(own_mutex_);
  own_programs_[app.bus_name] = ours;
  return ours;
}

std::optional<AccessibleRef> AtspiHub::search_active_windows() {
  Search search{*bus_, kSearchLimit, SteadyClock::now() + kCallLimit};
  const AccessibleRef desktop = AtspiBus::desktop();
  const std::int32_t apps = bus_->child_count(desktop).value_or(0);
  std::optional<AccessibleRef> found;
  for (std::int32_t a = 0; a < apps && !found && !search.exhausted(); ++a) {
    const auto app = bus_->child_at(desktop, a);
    if (!app || is_own_program(*app)) continue;
    const std::int32_t windows = bus_->child_count(*app).value_or(0);
    for (std::int32_t w = 0; w < windows && !found; ++w) {
      const auto window = bus_->child_at(*app, w);
      if (window && bus_->has_state(*window, ATSPI_STATE_ACTIVE)) found = search.focused_in(*window, 0);
    }
  }
  if (!found && (search.budget <= 0 || SteadyClock::now() >= search.deadline)) {
    trace("accessibility: the search for the focused element stopped at its limit");
  }
  return found;
}

}  // namespace quorvel::platform::linux_desktop

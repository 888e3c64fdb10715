/*
 * Keeps a simulated desktop in memory: processes, windows with their focused fields, pressed keys,
 * the clipboard and logs of what was done to them. load fills this state from a scene and puts the
 * scene's timeline on the fake clock, whose actions come back through apply into the same staging
 * methods that can be called directly. Those methods change state under mutex_, collect focus
 * notifications in a local list and deliver them through notify after unlocking. Methods ending in
 * _locked expect the caller to hold mutex_ already. The reading methods return copies, so results
 * stay valid while the desktop changes.
 */
#include "platform/fake/fake_desktop.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/clipboard_text.h"
#include "common/utf8.h"
#include "platform/api/shortcut_loop.h"

namespace quorvel::platform::fake {

FakeDesktop::FakeDesktop(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}

std::shared_ptr<FakeDesktop> FakeDesktop::create(std::shared_ptr<FakeClock> clock) {
  // The desktop has to be owned by a shared_ptr: queue_timeline takes weak_from_this, and without
  // an owner that pointer would be empty and the timeline events would do nothing.
  return std::shared_ptr<FakeDesktop>(new FakeDesktop(std::move(clock)));
}

// Replaces processes and windows first and checks them afterwards, so a failed load leaves the new
// scene partly in place. The registered clipboard formats and the logs are not reset, so a format
// name keeps its number across loads.
Status FakeDesktop::load(const Scene& scene) {
  {
    std::lock_guard lock(mutex_);
    self_ = scene.self_process;
    processes_.clear();
    for (const auto& process : scene.processes) processes_[process.id] = process;
    // The program's own process must exist even if the scene leaves it out; an entry the scene
    // does give is kept as it is.
    if (!processes_.count(self_)) {
      processes_[self_] = FakeProcess{self_, "C:\\Program Files\\quorvel\\quorvel.exe", true, kIntegrityMedium};
    }
    windows_.clear();
    for (const auto& window : scene.windows) windows_[window.handle] = WindowState{window, 0};
    // A separate pass after all windows are stored, so a child may be listed before its parent.
    for (const auto& [handle, state] : windows_) {
      const FakeWindow& window = state.window;
      if (window.parent != 0 && !windows_.count(window.parent)) {
        return fail("window " + std::to_string(handle) + ": parent " + std::to_string(window.parent) +
                    " is not a window of the scene");
      }
      // Only top-level windows must name a known process. A child may leave it 0 and gets its
      // root's through process_locked.
      if (window.parent == 0 && !processes_.count(window.process)) {
        return fail("window " + std::to_string(handle) + ": process " + std::to_string(window.process) +
                    " is not a process of the scene");
      }
      if (window.field && window.parent != 0) {
        return fail("window " + std::to_string(handle) + ": only top-level windows have a focused field");
      }
      if (window.field && window.field->native_window != 0 && !windows_.count(window.field->native_window)) {
        return fail("window " + std::to_string(handle) + ": the field's native window " +
                    std::to_string(window.field->native_window) + " is not a window of the scene");
      }
    }
    if (scene.foreground != 0 && !windows_.count(scene.foreground)) {
      return fail("foreground " + std::to_string(scene.foreground) + " is not a window of the scene");
    }
    // foreground_ holds a top-level window or 0, so a scene that names a child puts that child's
    // root in front. No notification is sent for this starting state.
    foreground_ = scene.foreground == 0 ? 0 : root_locked(scene.foreground);
    keys_down_ = std::set<std::uint16_t>(scene.keys_down.begin(), scene.keys_down.end());
    send_input_inserts_ = std::min<std::uint32_t>(scene.send_input_inserts, 4);
    foreground_granted_ = scene.set_foreground_granted;
    foreground_delay_ms_ = scene.set_foreground_delay_ms;
    automation_available_ = scene.automation_available;
    // Resolving may register new format names. The starting content is put in place without log
    // records, so the log holds only later changes.
    clipboard_ = resolve_locked(scene.clipboard);
    clipboard_sequence_ = scene.clipboard_sequence;
    for (const auto& event : scene.timeline) {
      const std::string where = "timeline at " + std::to_string(event.at_ms) + " ms: ";
      for (WindowHandle named : {event.window, event.foreground_after}) {
        if (named != 0 && !find_locked(named)) {
          return fail(where + "window " + std::to_string(named) + " is not a window of the scene");
        }
      }
      if (!event.field) continue;
      if (find_locked(event.window)->window.parent != 0) {
        return fail(where + "window " + std::to_string(event.window) + ": only top-level windows have a focused field");
      }
      if (event.field->native_window != 0 && !find_locked(event.field->native_window)) {
        return fail(where + "the field's native window " + std::to_string(event.field->native_window) +
                    " is not a window of the scene");
      }
    }
  }
  // Reached only when every check has passed, so a rejected scene leaves no events behind on the
  // clock.
  queue_timeline(scene.timeline);
  return Status::success();
}

void FakeDesktop::queue_timeline(const std::vector<TimelineEvent>& timeline) {
  // The desktop owns the clock and the clock owns the queued actions, so a strong pointer here
  // would keep both alive until the last action ran. The event is captured by value because the
  // scene may be gone by then.
  std::weak_ptr<FakeDesktop> weak = weak_from_this();
  for (const auto& event : timeline) {
    clock_->schedule(event.at_ms, [weak, event] {
      if (auto desktop = weak.lock()) desktop->apply(event);
    });
    // A hold with an end becomes two actions: at_ms 100 with until_ms 400 holds at 100 and
    // releases at 400. Without until_ms the hold lasts until something else releases it.
    if (event.kind == TimelineEvent::Kind::HoldClipboard && event.until_ms) {
      TimelineEvent release = event;
      release.kind = TimelineEvent::Kind::ReleaseClipboard;
      release.at_ms = *event.until_ms;
      clock_->schedule(release.at_ms, [weak, release] {
        if (auto desktop = weak.lock()) desktop->apply(release);
      });
    }
  }
}

// Runs on whichever thread moved the clock. It holds no lock across the calls, since each staging
// method takes mutex_ itself and some of them then call the listener.
void FakeDesktop::apply(const TimelineEvent& event) {
  using Kind = TimelineEvent::Kind;
  switch (event.kind) {
    case Kind::KeyDown: set_key(event.key, true); break;
    case Kind::KeyUp: set_key(event.key, false); break;
    case Kind::SetClipboard: {
      std::vector<ClipboardEntry> entries;
      {
        // Format names need mutex_ to resolve, and the block releases it before
        // other_program_sets_clipboard locks it again.
        std::lock_guard lock(mutex_);
        entries = resolve_locked(event.formats);
      }
      other_program_sets_clipboard(entries);
      break;
    }
    case Kind::ClearClipboard: other_program_clears_clipboard(); break;
    case Kind::HoldClipboard: other_program_holds_clipboard(true); break;
    case Kind::ReleaseClipboard: other_program_holds_clipboard(false); break;
    case Kind::CloseWindow: close_window(event.window, event.foreground_after); break;
    case Kind::Foreground: bring_to_front(event.window); break;
    case Kind::FocusField: if (event.field) focus_field(event.window, *event.field); break;
    case Kind::RecreateField: recreate_field(event.window); break;
    case Kind::SetFieldText: set_field_text(event.window, event.text, event.selection); break;
    case Kind::Hang: set_hung(event.window, event.hung); break;
  }
}

// --- staging ---

void FakeDesktop::set_focus_listener(FocusListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

// Copies the listener under the lock and calls it without, so the listener can read the desktop
// and sees the change already made. Must not be called with mutex_ held.
void FakeDesktop::notify(const std::vector<Notification>& notifications) {
  FocusListener listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (!listener) return;
  for (const auto& n : notifications) listener(n.event, n.window);
}

void FakeDesktop::add_process(const FakeProcess& process) {
  std::lock_guard lock(mutex_);
  processes_[process.id] = process;
}

// Adds or replaces without the checks load makes. A window whose parent is unknown counts as its
// own root.
void FakeDesktop::add_window(const FakeWindow& window) {
  std::lock_guard lock(mutex_);
  windows_[window.handle] = WindowState{window, 0};
}

void FakeDesktop::focus_notification_locked(WindowHandle root, std::vector<Notification>& out) {
  WindowState* state = find_locked(root);
  if (!state) return;
  // Focus is reported on the field's native window when it has one, otherwise on the top-level
  // window itself.
  WindowHandle focus = root;
  if (state->window.field && state->window.field->native_window != 0) focus = state->window.field->native_window;
  out.push_back({kEventObjectFocus, focus});
}

// Bringing forward child 12 of window 10 makes 10 the foreground. An unknown window, or one whose
// root is already in front, changes nothing and produces no events; otherwise the foreground event
// comes before the focus event.
void FakeDesktop::front_locked(WindowHandle window, std::vector<Notification>& out) {
  const WindowHandle root = root_locked(window);
  if (root == 0 || root == foreground_) return;
  foreground_ = root;
  out.push_back({kEventSystemForeground, root});
  focus_notification_locked(root, out);
}

void FakeDesktop::bring_to_front(WindowHandle window) {
  std::vector<Notification> out;
  {
    std::lock_guard lock(mutex_);
    // 0 means that no window is in front; this is set without any notification.
    if (window == 0) {
      foreground_ = 0;
    } else {
      front_locked(window, out);
    }
  }
  notify(out);
}

void FakeDesktop::set_key(std::uint16_t virtual_key, bool down) {
  std::lock_guard lock(mutex_);
  if (down) {
    keys_down_.insert(virtual_key);
  } else {
    keys_down_.erase(virtual_key);
  }
}

void FakeDesktop::other_program_write_locked(const std::vector<ClipboardEntry>& entries) {
  using Actor = ClipboardRecord::Actor;
  // The sequence number rises once for emptying and once for each format, before the matching
  // record is written. From 7, placing two formats ends at 10, with records carrying 8, 9 and 10.
  // An empty list is a plain clear and adds 1.
  ++clipboard_sequence_;
  clipboard_.clear();
  record_clipboard_locked(Actor::OtherProgram, ClipboardRecord::Action::Empty);
  for (const auto& entry : entries) {
    ++clipboard_sequence_;
    clipboard_.push_back(entry);
    record_clipboard_locked(Actor::OtherProgram, ClipboardRecord::Action::Set, entry.format, entry.bytes);
  }
}

void FakeDesktop::other_program_sets_clipboard(const std::vector<ClipboardEntry>& entries) {
  std::lock_guard lock(mutex_);
  // The other program's OpenClipboard fails while the program holds it; it gets in right
  // after the program closes.
  if (program_holds_clipboard_locked()) {
    // The deferred action calls a _locked method, so whoever runs after_close_ must hold mutex_.
    // Only the program's own hold defers a write; a hold by the other program does not.
    after_close_.push_back([this, entries] { other_program_write_locked(entries); });
    return;
  }
  other_program_write_locked(entries);
}

void FakeDesktop::other_program_clears_clipboard() { other_program_sets_clipboard({}); }

void FakeDesktop::other_program_holds_clipboard(bool held) {
  std::lock_guard lock(mutex_);
  if (program_holds_clipboard_locked()) {
    // Goes on the same list as deferred writes, so holds, releases and writes stay in the order
    // they were asked for.
    after_close_.push_back([this, held] {
      clipboard_holder_ = held ? ClipboardHolder::OtherProgram : ClipboardHolder::None;
    });
    return;
  }
  if (held) {
    // A release clears only the other program's hold, so releasing a clipboard that nobody holds
    // has no effect.
    clipboard_holder_ = ClipboardHolder::OtherProgram;
  } else if (clipboard_holder_ == ClipboardHolder::OtherProgram) {
    clipboard_holder_ = ClipboardHolder::None;
  }
}

void FakeDesktop::close_window(WindowHandle window, WindowHandle foreground_after) {
  std::vector<Notification> out;
  {
    std::lock_guard lock(mutex_);
    if (!find_locked(window)) return;
    // The window and every window below it.
    std::set<WindowHandle> gone{window};
    // Repeats until a pass adds nothing, because a child can be visited before its parent. If 15
    // lies below 20 and 20 below 10, a pass that meets 15 first misses it and the next one takes
    // it. The insert stands left of the || so that it runs even when grew is already true.
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [handle, state] : windows_) {
        if (!gone.count(handle) && gone.count(state.window.parent)) grew = gone.insert(handle).second || grew;
      }
    }
    for (WindowHandle handle : gone) windows_.erase(handle);
    // Only closing the foreground window moves the foreground; otherwise foreground_after is
    // ignored. The successor is looked up after the erase, so one that was closed along with the
    // rest is not found and the foreground stays 0, with no notification.
    if (gone.count(foreground_)) {
      foreground_ = 0;
      if (foreground_after != 0 && find_locked(foreground_after)) front_locked(foreground_after, out);
    }
  }
  notify(out);
}

void FakeDesktop::focus_field(WindowHandle window, const FakeField& field) {
  std::vector<Notification> out;
  {
    std::lock_guard lock(mutex_);
    WindowState* state = find_locked(window);
    if (!state) return;
    state->window.field = field;
    // Counts changes of the field's identity: it rises here and in recreate_field, but not when
    // only the text changes.
    ++state->field_generation;
    // Focus inside a background window is stored silently. It is reported as part of front_locked
    // when that window comes to the front.
    if (foreground_ == window) focus_notification_locked(window, out);
  }
  notify(out);
}

// Gives the field a new identity while its text and selection stay the same, and sends no
// notification.
void FakeDesktop::recreate_field(WindowHandle window) {
  std::lock_guard lock(mutex_);
  WindowState* state = find_locked(window);
  if (!state || !state->window.field) return;
  ++state->field_generation;
  auto& id = state->window.field->runtime_id;
  if (id.empty()) id.push_back(42);
  // Only the last part changes: {42, 7} becomes {42, 1007}, and an empty id becomes {1042}.
  id.back() += 1000;
}

void FakeDesktop::set_field_text(WindowHandle window, std::u16string text, std::optional<TextSelection> selection) {
  std::lock_guard lock(mutex_);
  WindowState* state = find_locked(window);
  if (!state || !state->window.field) return;
  FakeField& field = *state->window.field;
  field.text = std::move(text);
  // Without a given selection the caret goes to the end, so "abc" gives 3 and 3. The size is read
  // after the new text has been moved in; a given selection is stored without a range check.
  field.selection = selection.value_or(TextSelection{field.text.size(), field.text.size()});
}

void FakeDesktop::set_hung(WindowHandle window, bool hung) {
  std::lock_guard lock(mutex_);
  if (WindowState* state = find_locked(window)) state->window.hung = hung;
}

void FakeDesktop::set_send_input_inserts(std::uint32_t inserts) {
  std::lock_guard lock(mutex_);
  send_input_inserts_ = std::min<std::uint32_t>(inserts, 4);
}

void FakeDesktop::set_foreground_policy(bool granted, std::uint32_t delay_ms) {
  std::lock_guard lock(mutex_);
  foreground_granted_ = granted;
  foreground_delay_ms_ = delay_ms;
}

void FakeDesktop::set_automation_available(bool available) {
  std::lock_guard lock(mutex_);
  automation_available_ = available;
}

// --- reading ---

ProcessId FakeDesktop::self_process() {
  std::lock_guard lock(mutex_);
  return self_;
}

WindowHandle FakeDesktop::foreground() {
  std::lock_guard lock(mutex_);
  return foreground_;
}

// Nullopt stands both for an unknown window and for a window without a focused field; field_text
// turns both into an empty string.
std::optional<FakeField> FakeDesktop::field(WindowHandle window) {
  std::lock_guard lock(mutex_);
  WindowState* state = find_locked(window);
  if (!state) return std::nullopt;
  return state->window.field;
}

std::u16string FakeDesktop::field_text(WindowHandle window) {
  auto found = field(window);
  return found ? found->text : std::u16string();
}

std::uint32_t FakeDesktop::clipboard_sequence() {
  std::lock_guard lock(mutex_);
  return clipboard_sequence_;
}

std::vector<ClipboardEntry> FakeDesktop::clipboard_entries() {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

// Looks only at the first Unicode text entry; a clipboard with other formats alone gives nullopt.
// Text that does not convert to UTF-8 comes back as a single U+FFFD, so it can be told apart from
// no text.
std::optional<std::string> FakeDesktop::clipboard_text() {
  std::lock_guard lock(mutex_);
  for (const auto& entry : clipboard_) {
    if (entry.format != kCfUnicodeText) continue;
    return utf8::from_utf16(clipboard_text::decode(entry.bytes)).value_or("\xEF\xBF\xBD");
  }
  return std::nullopt;
}

bool FakeDesktop::clipboard_held_by_program() {
  std::lock_guard lock(mutex_);
  return clipboard_holder_ == ClipboardHolder::Program;
}

std::vector<PasteRecord> FakeDesktop::pastes() {
  std::lock_guard lock(mutex_);
  return pastes_;
}

std::vector<ClipboardRecord> FakeDesktop::clipboard_log() {
  std::lock_guard lock(mutex_);
  return clipboard_log_;
}

// Leaves out the program's Empty records and everything the other program did.
std::vector<ClipboardRecord> FakeDesktop::program_clipboard_writes() {
  std::lock_guard lock(mutex_);
  std::vector<ClipboardRecord> writes;
  for (const auto& record : clipboard_log_) {
    if (record.actor == ClipboardRecord::Actor::Program && record.action == ClipboardRecord::Action::Set) {
      writes.push_back(record);
    }
  }
  return writes;
}

std::vector<KeyEventRecord> FakeDesktop::key_events() {
  std::lock_guard lock(mutex_);
  return key_events_;
}

std::vector<ForegroundRecord> FakeDesktop::foreground_calls() {
  std::lock_guard lock(mutex_);
  return foreground_calls_;
}

// --- helpers ---

FakeDesktop::WindowState* FakeDesktop::find_locked(WindowHandle window) {
  if (window == 0) return nullptr;
  auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : &found->second;
}

WindowHandle FakeDesktop::root_locked(WindowHandle window) {
  WindowState* state = find_locked(window);
  if (!state) return 0;
  // Bounded walk: a scene with a parent cycle must not hang the desktop.
  for (std::size_t depth = 0; state->window.parent != 0 && depth < windows_.size(); ++depth) {
    WindowState* parent = find_locked(state->window.parent);
    if (!parent) break;
    state = parent;
  }
  return state->window.handle;
}

ProcessId FakeDesktop::process_locked(WindowHandle window) {
  WindowState* state = find_locked(window);
  if (!state) return 0;
  // A window's own process wins, so a child can belong to a different process than its root. With
  // 0 the root is asked directly, and windows in between are not consulted.
  if (state->window.process != 0) return state->window.process;
  WindowState* root = find_locked(root_locked(window));
  return root ? root->window.process : 0;
}

bool FakeDesktop::program_holds_clipboard_locked() const {
  return clipboard_holder_ == ClipboardHolder::Program;
}

void FakeDesktop::record_clipboard_locked(ClipboardRecord::Actor actor, ClipboardRecord::Action action,
                                          ClipboardFormat format, std::string bytes) {
  // elapsed_ms only reads the time and runs no queued action, so calling it with mutex_ held
  // cannot lead back into the desktop.
  clipboard_log_.push_back(
      ClipboardRecord{clock_->elapsed_ms(), actor, action, format, std::move(bytes), clipboard_sequence_});
}

// Names are compared without regard to case, as Windows does, so "HTML Format" and "html format"
// share one number. An empty name answers 0 and uses up no number.
ClipboardFormat FakeDesktop::register_locked(std::string_view name) {
  if (name.empty()) return 0;
  const std::string key = ascii::lowered(name);
  auto found = registered_.find(key);
  if (found != registered_.end()) return found->second;
  const ClipboardFormat id = next_registered_++;
  registered_.emplace(key, id);
  return id;
}

std::vector<ClipboardEntry> FakeDesktop::resolve_locked(const std::vector<SceneClipboardEntry>& entries) {
  std::vector<ClipboardEntry> resolved;
  for (const auto& entry : entries) {
    // A number given in the scene wins over a name. Entry order is kept.
    const ClipboardFormat format = entry.format != 0 ? entry.format : register_locked(entry.registered_name);
    resolved.push_back(ClipboardEntry{format, entry.bytes});
  }
  return resolved;
}

}  // namespace quorvel::platform::fake

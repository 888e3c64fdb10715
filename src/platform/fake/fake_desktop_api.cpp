// The facilities the fake Desktop, Clipboard and Automation views expose, on the desktop's
// state. Each entry first lets due timeline actions run (real-time scenes catch up here).

#include <algorithm>

#include "common/clipboard_text.h"
#include "common/utf8.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_paste.h"

namespace quorvel::platform::fake {
namespace {

// Answers the window, input, clipboard and element calls from one desktop's in-memory state,
// guarded by a single mutex. Due clock actions run before that mutex is taken, because the actions
// queued here lock it themselves and would deadlock otherwise. A simulated paste goes from the key
// press through a recorded outcome to a landing step that edits the field, at once or after a
// delay. Clipboard reads and writes need a preceding open on the same thread, and a close lets
// other programs' waiting actions run. Field generations tie a pending paste or a held element to
// one incarnation of a field.
ThreadId thread_of_process(ProcessId process) { return process * 4 + 0x10000; }

// Shift, Alt or Win held down turns Ctrl+V into a different shortcut, so any of them blocks the
// paste. Ctrl is left out because the chord needs it anyway.
bool breaks_ctrl_v(std::uint16_t virtual_key) {
  switch (virtual_key) {
    case kVkShift: case kVkLeftShift: case kVkRightShift:
    case kVkMenu: case kVkLeftMenu: case kVkRightMenu:
    case kVkLeftWin: case kVkRightWin:
      return true;
    default:
      return false;
  }
}

}  // namespace

WindowHandle FakeDesktop::api_foreground_window() {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  return foreground_;
}

WindowHandle FakeDesktop::api_root_ancestor(WindowHandle window) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  return root_locked(window);
}

// The thread is looked up in three steps: the window's own, then its root's, then one derived from
// the process. A missing window gives a default-constructed result.
WindowThreadProcess FakeDesktop::api_window_thread_process(WindowHandle window) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  WindowState* state = find_locked(window);
  if (!state) return {};
  const ProcessId process = process_locked(window);
  ThreadId thread = state->window.thread;
  if (thread == 0) {
    WindowState* root = find_locked(root_locked(window));
    // With no thread set anywhere, process 100 gives 100 * 4 + 65536 = 65936. The caret lookup
    // uses the same formula, so an id returned here finds its window there.
    thread = root && root->window.thread != 0 ? root->window.thread : thread_of_process(process);
  }
  return WindowThreadProcess{thread, process};
}

// Reads the state as it stands, without letting due actions run first.
ProcessId FakeDesktop::api_window_process(WindowHandle window) {
  std::lock_guard lock(mutex_);
  return process_locked(window);
}

bool FakeDesktop::api_is_window(WindowHandle window) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  return find_locked(window) != nullptr;
}

std::optional<FakeWindow> FakeDesktop::api_window(WindowHandle window) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  WindowState* state = find_locked(window);
  if (!state) return std::nullopt;
  FakeWindow copy = state->window;
  copy.field.reset();
  return copy;
}

bool FakeDesktop::api_set_foreground_window(WindowHandle window) {
  clock_->run_due();
  std::vector<Notification> out;
  bool granted = false;
  std::uint32_t delay = 0;
  {
    std::lock_guard lock(mutex_);
    // A call is granted only when the policy allows it and the window exists. Refused calls are
    // recorded too, with granted false.
    granted = foreground_granted_ && find_locked(window) != nullptr;
    delay = foreground_delay_ms_;
    foreground_calls_.push_back(ForegroundRecord{clock_->elapsed_ms(), window, granted});
    if (granted && delay == 0) front_locked(window, out);
  }
  // With a delay the caller gets true while the old window is still in front, so success here does
  // not mean the switch has happened. The weak pointer keeps a queued action from extending the
  // desktop's life.
  if (granted && delay > 0) {
    std::weak_ptr<FakeDesktop> weak = weak_from_this();
    clock_->schedule(clock_->elapsed_ms() + delay, [weak, window] {
      if (auto desktop = weak.lock()) desktop->bring_to_front(window);
    });
  }
  // Runs after the lock's scope has ended, so a listener can call back into the desktop. The list
  // is empty when the call was refused or delayed.
  notify(out);
  return granted;
}

std::optional<ThreadCaret> FakeDesktop::api_gui_thread_caret(ThreadId thread) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  for (const auto& [handle, state] : windows_) {
    // Only top-level windows that carry a caret are considered; if several share a thread, the
    // first in handle order wins.
    if (state.window.parent != 0 || !state.window.caret) continue;
    const ThreadId owner = state.window.thread != 0 ? state.window.thread : thread_of_process(state.window.process);
    if (owner == thread) return ThreadCaret{state.window.caret->window, state.window.caret->rect};
  }
  return std::nullopt;
}

std::optional<FakeProcess> FakeDesktop::api_process(ProcessId process) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  auto found = processes_.find(process);
  if (found == processes_.end()) return std::nullopt;
  return found->second;
}

bool FakeDesktop::api_is_key_down(std::uint16_t virtual_key) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  return keys_down_.count(virtual_key) > 0;
}

bool FakeDesktop::api_is_hung(WindowHandle window) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  // Climbs from the window to its root, so a child counts as hung when any ancestor is. An unknown
  // window, or a parent that is gone, ends the walk with false.
  for (WindowState* state = find_locked(window); state; state = find_locked(state->window.parent)) {
    if (state->window.hung) return true;
    if (state->window.parent == 0) break;
  }
  return false;
}

std::optional<std::pair<std::u16string, TextSelection>> FakeDesktop::api_edit_content(WindowHandle window) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  WindowState* state = find_locked(window);
  if (!state) return std::nullopt;
  // A field belongs to some window's state but may name another window as its native one, so every
  // window has to be searched.
  for (const auto& [handle, other] : windows_) {
    if (other.window.field && other.window.field->native_window == window) {
      return std::make_pair(other.window.field->text, other.window.field->selection);
    }
  }
  return std::make_pair(utf8::to_utf16(state->window.title), TextSelection{});
}

std::uint32_t FakeDesktop::api_send_ctrl_v() {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  const std::uint64_t now = clock_->elapsed_ms();
  const std::uint32_t inserted = send_input_inserts_;
  const std::uint16_t keys[4] = {kVkControl, kVkV, kVkV, kVkControl};
  // All four events are recorded, including those not inserted. With inserted at 2, both presses
  // go in and both releases do not, yet the paste still proceeds; with 1, no paste record is made.
  for (std::uint32_t i = 0; i < 4; ++i) {
    key_events_.push_back(KeyEventRecord{now, keys[i], i >= 2, i < inserted});
  }
  // Ctrl down and V down are what pastes; a stuck Ctrl does not stop it.
  if (inserted < 2) return inserted;

  PasteRecord record;
  record.at_ms = now;
  record.window = foreground_;
  WindowState* target = find_locked(foreground_);
  const bool keys_break = std::any_of(keys_down_.begin(), keys_down_.end(), breaks_ctrl_v);
  const ClipboardEntry* unicode = nullptr;
  for (const auto& entry : clipboard_) {
    if (entry.format == kCfUnicodeText) unicode = &entry;
  }
  // The text is captured at the key press. A delayed paste lands this text even if the clipboard
  // changes in the meantime.
  if (unicode) record.text = clipboard_text::decode(unicode->bytes);

  // The first matching reason wins, so the order matters: Shift held over an empty clipboard
  // reports KeysHeld, not NoText. A field in the program's own process counts as NoField.
  if (!target || !target->window.field || process_locked(foreground_) == self_) {
    record.outcome = PasteRecord::Outcome::NoField;
  } else if (keys_break) {
    record.outcome = PasteRecord::Outcome::KeysHeld;
  } else if (clipboard_holder_ == ClipboardHolder::OtherProgram) {
    record.outcome = PasteRecord::Outcome::ClipboardBusy;
  } else if (!unicode) {
    record.outcome = PasteRecord::Outcome::NoText;
  } else if (target->window.field->paste.ignore) {
    record.outcome = PasteRecord::Outcome::Ignored;
  } else {
    record.outcome = PasteRecord::Outcome::Pending;
  }
  pastes_.push_back(record);
  if (record.outcome != PasteRecord::Outcome::Pending) return inserted;

  // The landing step gets an index rather than a pointer, since later pastes may grow the vector
  // and move its elements.
  const std::size_t index = pastes_.size() - 1;
  const std::uint32_t delay = target->window.field->paste.delay_ms;
  if (delay == 0) {
    land_paste_locked(foreground_, target->field_generation, record.text, index);
    return inserted;
  }
  std::weak_ptr<FakeDesktop> weak = weak_from_this();
  const WindowHandle window = foreground_;
  const std::uint64_t generation = target->field_generation;
  // The queued action takes the lock itself, while the immediate path above already holds it.
  // Pressed at 1000 ms with a delay of 200, the paste lands once the clock reaches 1200.
  clock_->schedule(now + delay, [weak, window, generation, text = record.text, index] {
    if (auto desktop = weak.lock()) {
      std::lock_guard lock(desktop->mutex_);
      desktop->land_paste_locked(window, generation, text, index);
    }
  });
  return inserted;
}

void FakeDesktop::land_paste_locked(WindowHandle window, std::uint64_t generation, std::u16string text,
                                    std::size_t record_index) {
  PasteRecord& record = pastes_[record_index];
  WindowState* state = find_locked(window);
  // A window closed or a field replaced since the key press makes the generation check fail, and
  // the text is dropped.
  if (!state || !state->window.field || state->field_generation != generation) {
    record.outcome = PasteRecord::Outcome::FieldGone;
    return;
  }
  FakeField& field = *state->window.field;
  const FieldContent after = apply_paste(FieldContent{field.text, field.selection}, text, field.paste);
  field.text = after.text;
  field.selection = after.selection;
  record.outcome = PasteRecord::Outcome::Applied;
  record.applied_at_ms = clock_->elapsed_ms();
  if (field.paste.recreate) {
    // The new generation invalidates elements read earlier and any paste still pending on the old
    // one, which then ends as FieldGone. The runtime id changes as well: an empty one becomes 42
    // and then 1042, the next time 2042.
    ++state->field_generation;
    if (field.runtime_id.empty()) field.runtime_id.push_back(42);
    field.runtime_id.back() += 1000;
  }
}

// --- clipboard ---

bool FakeDesktop::api_clipboard_open(WindowHandle owner) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  using Action = ClipboardRecord::Action;
  const auto me = std::this_thread::get_id();
  // The thread that already holds the clipboard may open it again, but another thread of the
  // program is refused. Opens are not counted, so a single close releases it.
  const bool free = clipboard_holder_ == ClipboardHolder::None ||
                    (clipboard_holder_ == ClipboardHolder::Program && clipboard_thread_ == me);
  record_clipboard_locked(ClipboardRecord::Actor::Program, free ? Action::Open : Action::OpenRefused);
  // The record helper takes no owner, so it is written onto the entry just logged; nothing may be
  // logged in between.
  clipboard_log_.back().owner = owner;
  if (!free) return false;
  clipboard_holder_ = ClipboardHolder::Program;
  clipboard_thread_ = me;
  return true;
}

bool FakeDesktop::api_clipboard_close() {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  if (clipboard_holder_ != ClipboardHolder::Program || clipboard_thread_ != std::this_thread::get_id()) return false;
  clipboard_holder_ = ClipboardHolder::None;
  clipboard_thread_ = {};
  record_clipboard_locked(ClipboardRecord::Actor::Program, ClipboardRecord::Action::Close);
  // The holder is already None here, so the waiting actions find the clipboard free. They run
  // under the lock and must not take it again. Moving the list out first keeps the loop intact if
  // an action queues another.
  auto waiting = std::move(after_close_);
  after_close_.clear();
  for (auto& action : waiting) action();
  return true;
}

bool FakeDesktop::api_clipboard_empty() {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  if (clipboard_holder_ != ClipboardHolder::Program || clipboard_thread_ != std::this_thread::get_id()) return false;
  clipboard_.clear();
  ++clipboard_sequence_;
  record_clipboard_locked(ClipboardRecord::Actor::Program, ClipboardRecord::Action::Empty);
  return true;
}

std::uint32_t FakeDesktop::api_clipboard_sequence() {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  return clipboard_sequence_;
}

bool FakeDesktop::api_clipboard_has(ClipboardFormat format) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  return std::any_of(clipboard_.begin(), clipboard_.end(), [&](const auto& e) { return e.format == format; });
}

std::optional<std::string> FakeDesktop::api_clipboard_get(ClipboardFormat format) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  // Nullopt covers both a clipboard this thread has not opened and a format that is absent; the
  // caller cannot tell them apart.
  if (clipboard_holder_ != ClipboardHolder::Program || clipboard_thread_ != std::this_thread::get_id()) {
    return std::nullopt;
  }
  for (const auto& entry : clipboard_) {
    if (entry.format == format) return entry.bytes;
  }
  return std::nullopt;
}

std::optional<std::size_t> FakeDesktop::api_clipboard_size(ClipboardFormat format) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  if (clipboard_holder_ != ClipboardHolder::Program || clipboard_thread_ != std::this_thread::get_id()) {
    return std::nullopt;
  }
  for (const auto& entry : clipboard_) {
    if (entry.format == format) return entry.bytes.size();
  }
  return std::nullopt;
}

bool FakeDesktop::api_clipboard_set(ClipboardFormat format, std::string_view bytes) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  if (format == 0 || clipboard_holder_ != ClipboardHolder::Program ||
      clipboard_thread_ != std::this_thread::get_id()) {
    return false;
  }
  // GlobalAlloc of an empty block still gives one byte.
  std::string data = bytes.empty() ? std::string(1, '\0') : std::string(bytes);
  // A format appears at most once through this path: setting it again replaces the bytes and keeps
  // its place in the order.
  auto found = std::find_if(clipboard_.begin(), clipboard_.end(), [&](const auto& e) { return e.format == format; });
  if (found != clipboard_.end()) {
    found->bytes = data;
  } else {
    clipboard_.push_back(ClipboardEntry{format, data});
  }
  // Each set counts as a change, and so does emptying. Starting at 1, an empty followed by one set
  // leaves the sequence at 3.
  ++clipboard_sequence_;
  record_clipboard_locked(ClipboardRecord::Actor::Program, ClipboardRecord::Action::Set, format, std::move(data));
  return true;
}

ClipboardFormat FakeDesktop::api_register_format(std::string_view name) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  return register_locked(name);
}

// --- automation ---

bool FakeDesktop::api_automation_available() {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  return automation_available_;
}

// The returned pair identifies the element for api_read_element, which refuses it once the field's
// generation has moved on.
std::optional<std::pair<WindowHandle, std::uint64_t>> FakeDesktop::api_focused_field() {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  WindowState* state = find_locked(foreground_);
  if (!state || !state->window.field) return std::nullopt;
  return std::make_pair(foreground_, state->field_generation);
}

bool FakeDesktop::api_read_element(WindowHandle window, std::uint64_t generation,
                                   const std::function<void(const FakeField&, ProcessId)>& read) {
  clock_->run_due();
  std::lock_guard lock(mutex_);
  WindowState* state = find_locked(window);
  if (!state || !state->window.field || state->field_generation != generation) return false;
  const FakeField& field = *state->window.field;
  // The callback runs with the lock held, so it must not call back into the desktop or keep the
  // reference. A process set on the field takes precedence over its window's.
  read(field, field.process.value_or(process_locked(window)));
  return true;
}

}  // namespace quorvel::platform::fake

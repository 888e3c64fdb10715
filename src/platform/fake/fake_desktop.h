#pragma once
// The in-memory desktop behind the fake Desktop, Automation and Clipboard: windows,
// processes, focused fields, the clipboard, keys, and what the program did to them.
// Tests change it directly (the methods below) or through a scene's timeline; either way
// every change is recorded and focus changes reach the focus listener.
//
// Thread-safe. Listener calls happen outside the desktop's lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/result.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_model.h"
#include "platform/fake/scene.h"

namespace quorvel::platform::fake {

class FakeDesktop : public std::enable_shared_from_this<FakeDesktop> {
 public:
  // event: 3 (EVENT_SYSTEM_FOREGROUND) or 0x8005 (EVENT_OBJECT_FOCUS).
  using FocusListener = std::function<void(std::uint32_t event, WindowHandle window)>;

  static std::shared_ptr<FakeDesktop> create(std::shared_ptr<FakeClock> clock);
  // Builds the desktop from the scene and queues its timeline on the clock. Fails on
  // references that do not resolve (a field's native window that is not a window, ...).
  Status load(const Scene& scene);

  FakeClock& clock() { return *clock_; }
  std::uint64_t elapsed_ms() { return clock_->elapsed_ms(); }

  // --- staging (tests and the timeline) ---
  void set_focus_listener(FocusListener listener);
  void add_process(const FakeProcess& process);
  void add_window(const FakeWindow& window);
  void bring_to_front(WindowHandle window);
  void set_key(std::uint16_t virtual_key, bool down);
  void other_program_sets_clipboard(const std::vector<ClipboardEntry>& entries);
  void other_program_clears_clipboard();
  void other_program_holds_clipboard(bool held);
  void close_window(WindowHandle window, WindowHandle foreground_after = 0);
  void focus_field(WindowHandle window, const FakeField& field);
  void recreate_field(WindowHandle window);
  void set_field_text(WindowHandle window, std::u16string text, std::optional<TextSelection> selection);
  void set_hung(WindowHandle window, bool hung);
  void set_send_input_inserts(std::uint32_t inserts);
  void set_foreground_policy(bool granted, std::uint32_t delay_ms);
  void set_automation_available(bool available);
  void apply(const TimelineEvent& event);

  // --- reading the desktop (tests) ---
  ProcessId self_process();
  WindowHandle foreground();
  std::optional<FakeField> field(WindowHandle window);
  std::u16string field_text(WindowHandle window);
  std::uint32_t clipboard_sequence();
  std::vector<ClipboardEntry> clipboard_entries();
  // CF_UNICODETEXT as UTF-8, up to its terminating NUL; nullopt when absent.
  std::optional<std::string> clipboard_text();
  bool clipboard_held_by_program();
  std::vector<PasteRecord> pastes();
  std::vector<ClipboardRecord> clipboard_log();
  // The Set records of the program's own clipboard writes.
  std::vector<ClipboardRecord> program_clipboard_writes();
  std::vector<KeyEventRecord> key_events();
  std::vector<ForegroundRecord> foreground_calls();

  // --- the facilities the views expose (platform/api semantics) ---
  WindowHandle api_foreground_window();
  WindowHandle api_root_ancestor(WindowHandle window);
  WindowThreadProcess api_window_thread_process(WindowHandle window);
  bool api_is_window(WindowHandle window);
  std::optional<FakeWindow> api_window(WindowHandle window);  // a copy, without the field
  bool api_set_foreground_window(WindowHandle window);
  std::optional<ThreadCaret> api_gui_thread_caret(ThreadId thread);
  std::optional<FakeProcess> api_process(ProcessId process);
  bool api_is_key_down(std::uint16_t virtual_key);
  std::uint32_t api_send_ctrl_v();
  bool api_is_hung(WindowHandle window);
  // The text and selection a window's edit messages see: its field's when it is a field's
  // native window, else its title with a caret at 0. Nullopt when the window is gone.
  std::optional<std::pair<std::u16string, TextSelection>> api_edit_content(WindowHandle window);

  bool api_clipboard_open(WindowHandle owner);
  bool api_clipboard_close();
  bool api_clipboard_empty();
  std::uint32_t api_clipboard_sequence();
  bool api_clipboard_has(ClipboardFormat format);
  std::optional<std::string> api_clipboard_get(ClipboardFormat format);
  std::optional<std::size_t> api_clipboard_size(ClipboardFormat format);
  bool api_clipboard_set(ClipboardFormat format, std::string_view bytes);
  ClipboardFormat api_register_format(std::string_view name);

  bool api_automation_available();
  // The focused element: the foreground window and its field generation; nullopt when the
  // foreground window has no field.
  std::optional<std::pair<WindowHandle, std::uint64_t>> api_focused_field();
  // Runs `read` on the field, under the desktop's lock, when that element is still there
  // (same window, same generation); false otherwise. The field's process is filled in.
  // No copy of the field: the read-back polls it every 25 ms.
  bool api_read_element(WindowHandle window, std::uint64_t generation,
                        const std::function<void(const FakeField&, ProcessId)>& read);
  ProcessId api_window_process(WindowHandle window);

 private:
  explicit FakeDesktop(std::shared_ptr<FakeClock> clock);

  struct WindowState {
    FakeWindow window;
    std::uint64_t field_generation = 0;
  };
  enum class ClipboardHolder { None, Program, OtherProgram };
  struct Notification {
    std::uint32_t event = 0;
    WindowHandle window = 0;
  };

  void notify(const std::vector<Notification>& notifications);
  void queue_timeline(const std::vector<TimelineEvent>& timeline);
  WindowState* find_locked(WindowHandle window);
  WindowHandle root_locked(WindowHandle window);
  ProcessId process_locked(WindowHandle window);
  void front_locked(WindowHandle window, std::vector<Notification>& out);
  void focus_notification_locked(WindowHandle root, std::vector<Notification>& out);
  bool program_holds_clipboard_locked() const;
  void record_clipboard_locked(ClipboardRecord::Actor actor, ClipboardRecord::Action action,
                               ClipboardFormat format = 0, std::string bytes = {});
  void other_program_write_locked(const std::vector<ClipboardEntry>& entries);
  void land_paste_locked(WindowHandle window, std::uint64_t generation, std::u16string text,
                         std::size_t record_index);
  std::vector<ClipboardEntry> resolve_locked(const std::vector<SceneClipboardEntry>& entries);
  ClipboardFormat register_locked(std::string_view name);

  std::shared_ptr<FakeClock> clock_;
  std::mutex mutex_;
  FocusListener listener_;

  ProcessId self_ = 100;
  std::map<ProcessId, FakeProcess> processes_;
  std::map<WindowHandle, WindowState> windows_;
  WindowHandle foreground_ = 0;
  std::set<std::uint16_t> keys_down_;
  std::uint32_t send_input_inserts_ = 4;
  bool foreground_granted_ = true;
  std::uint32_t foreground_delay_ms_ = 0;
  bool automation_available_ = true;

  std::vector<ClipboardEntry> clipboard_;
  std::uint32_t clipboard_sequence_ = 1;
  ClipboardHolder clipboard_holder_ = ClipboardHolder::None;
  std::thread::id clipboard_thread_;
  // What another program does while the program holds the clipboard open waits for close.
  std::vector<std::function<void()>> after_close_;
  std::map<std::string, ClipboardFormat> registered_;  // ASCII-lowercased name -> id
  ClipboardFormat next_registered_ = 0xC100;

  std::vector<PasteRecord> pastes_;
  std::vector<ClipboardRecord> clipboard_log_;
  std::vector<KeyEventRecord> key_events_;
  std::vector<ForegroundRecord> foreground_calls_;
};

}  // namespace quorvel::platform::fake

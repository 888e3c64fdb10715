/*
 * Answers the desktop, clipboard and automation interfaces from one shared FakeDesktop. Nothing
 * about a window is cached here: a query looks the window up when it is asked, so answers follow
 * the desktop's present state and a closed window gives an empty or failed answer. The simulated
 * message sends pass through message_fails first, which chooses between a failure, a time-out paid
 * on the desktop's clock and going on to the reply. Automation runs in steps, from AutomationView
 * to a client, then to an element tied to a window and a generation, whose getters go through one
 * private read helper.
 */
#include "platform/fake/fake_views.h"

#include <algorithm>

#include "common/utf8.h"
#include "platform/api/windows_clipboard_formats.h"

namespace quorvel::platform::fake {

// --- Desktop ---

WindowHandle DesktopView::foreground_window() { return desktop_->api_foreground_window(); }
WindowHandle DesktopView::root_ancestor(WindowHandle window) { return desktop_->api_root_ancestor(window); }
WindowThreadProcess DesktopView::window_thread_process(WindowHandle window) {
  return desktop_->api_window_thread_process(window);
}
ProcessId DesktopView::current_process_id() { return desktop_->self_process(); }
bool DesktopView::is_window(WindowHandle window) { return desktop_->api_is_window(window); }

std::optional<std::string> DesktopView::class_name(WindowHandle window) {
  auto found = desktop_->api_window(window);
  if (!found) return std::nullopt;
  // GetClassNameW's buffer holds 255 units and the NUL.
  std::u16string units = utf8::to_utf16(found->class_name);
  // The cut counts UTF-16 units, not characters: a name of 300 units keeps its first 255.
  if (units.size() > 255) units.resize(255);
  // If the units do not convert back to UTF-8, the stored name is returned as it is, without the
  // cut.
  return utf8::from_utf16(units).value_or(found->class_name);
}

std::string DesktopView::window_title(WindowHandle window) {
  auto found = desktop_->api_window(window);
  // A missing window and an untitled one both read as an empty string.
  return found ? found->title : std::string();
}

std::uint64_t DesktopView::window_style(WindowHandle window) {
  auto found = desktop_->api_window(window);
  // 0 stands for a missing window as well as for one without style bits.
  return found ? found->style : 0;
}

bool DesktopView::set_foreground_window(WindowHandle window) { return desktop_->api_set_foreground_window(window); }

std::optional<Rect> DesktopView::window_rect(WindowHandle window) {
  auto found = desktop_->api_window(window);
  if (!found) return std::nullopt;
  return found->rect;
}

std::optional<Point> DesktopView::client_to_screen(WindowHandle window, Point client) {
  auto found = desktop_->api_window(window);
  if (!found) return std::nullopt;
  // The client area is taken to begin at the window's own top-left corner, with no border or title
  // bar: in a window at left 100, top 50, the client point (10, 5) becomes (110, 55).
  return Point{found->rect.left + client.x, found->rect.top + client.y};
}

std::optional<ThreadCaret> DesktopView::gui_thread_caret(ThreadId thread) {
  return desktop_->api_gui_thread_caret(thread);
}

std::optional<std::string> DesktopView::process_image_path(ProcessId process) {
  if (process == 0) return std::nullopt;
  auto found = desktop_->api_process(process);
  // A listed process that cannot be opened is answered like an unknown one, so the caller cannot
  // tell the two apart.
  if (!found || !found->can_open) return std::nullopt;
  return found->image_path;
}

IntegrityQuery DesktopView::process_integrity(ProcessId process) {
  auto found = desktop_->api_process(process);
  if (!found || !found->can_open) return IntegrityQuery{};
  // True says that the process could be opened. The level beside it may still be empty, as for a
  // process the scene calls "unreadable".
  return IntegrityQuery{true, found->integrity};
}

// Goes through the same lookup as other processes, so it also comes back without a level when the
// scene's own process cannot be opened.
IntegrityQuery DesktopView::own_integrity() { return process_integrity(desktop_->self_process()); }

bool DesktopView::is_key_down(std::uint16_t virtual_key) { return desktop_->api_is_key_down(virtual_key); }

std::uint32_t DesktopView::send_ctrl_v() { return desktop_->api_send_ctrl_v(); }

std::optional<MessageStatus> DesktopView::message_fails(WindowHandle window, std::uint32_t timeout_ms) {
  // A closed window fails at once and costs no time, so this test stands before the one that
  // sleeps.
  if (!desktop_->api_is_window(window)) return MessageStatus::Failed;
  // Nullopt means the send may go on, so callers read a filled optional as the reason to stop.
  if (!desktop_->api_is_hung(window)) return std::nullopt;
  // SMTO_ABORTIFHUNG on a hung window: the caller loses the time-out, not more.
  desktop_->clock().sleep_ms(timeout_ms);
  return MessageStatus::TimedOut;
}

MessageReply<std::uint32_t> DesktopView::send_get_text_length(WindowHandle window, std::uint32_t timeout_ms) {
  // The 0 is a filler here; the status is what tells a failure from an empty text.
  if (auto failed = message_fails(window, timeout_ms)) return {*failed, 0};
  auto content = desktop_->api_edit_content(window);
  // A window that takes messages but has no edit content fails too, without using up the time-out.
  if (!content) return {MessageStatus::Failed, 0};
  // Counts UTF-16 units without a terminating NUL.
  return {MessageStatus::Answered, static_cast<std::uint32_t>(content->first.size())};
}

MessageReply<std::u16string> DesktopView::send_get_text(WindowHandle window, std::uint32_t buffer_units,
                                                        std::uint32_t timeout_ms) {
  if (auto failed = message_fails(window, timeout_ms)) return {*failed, {}};
  auto content = desktop_->api_edit_content(window);
  if (!content) return {MessageStatus::Failed, {}};
  std::u16string text = std::move(content->first);
  // One unit of the buffer goes to the NUL, as with WM_GETTEXT: 10 units give at most 9 of text.
  // Zero is handled apart because 0 - 1 would wrap to the largest unsigned value and lift the
  // limit.
  const std::size_t room = buffer_units == 0 ? 0 : buffer_units - 1;
  if (text.size() > room) text.resize(room);
  return {MessageStatus::Answered, std::move(text)};
}

MessageReply<std::uint64_t> DesktopView::send_get_selection(WindowHandle window, std::uint32_t timeout_ms) {
  if (auto failed = message_fails(window, timeout_ms)) return {*failed, 0};
  auto content = desktop_->api_edit_content(window);
  if (!content) return {MessageStatus::Failed, 0};
  // The positions are cut to 16 bits each, as EM_GETSEL's result carries them.
  const std::uint64_t start = content->second.start & 0xFFFF;
  const std::uint64_t end = content->second.end & 0xFFFF;
  // Start sits in the low half and end in the high half: a selection from 3 to 8 gives 0x00080003.
  // A position of 70000 is cut to 4464, so the result is exact up to 65535.
  return {MessageStatus::Answered, start | (end << 16)};
}

// --- Clipboard ---

std::optional<std::size_t> ClipboardView::data_size(ClipboardFormat format) {
  return desktop_->api_clipboard_size(format);
}

std::vector<SavedFormat> ClipboardView::saved_formats() { return windows_saved_formats(*this); }

std::vector<ClipboardEntry> ClipboardView::history_markers() { return windows_history_markers(*this); }

// --- Automation ---

namespace {

// A live element: every call looks the field up afresh and fails once its window is closed
// or the field recreated, as UIA_E_ELEMENTNOTAVAILABLE does.
class FakeElement final : public AutomationElement {
 public:
  // Sharing the desktop keeps it alive while an element is held, even after the client that made
  // the element is gone.
  FakeElement(std::shared_ptr<FakeDesktop> desktop, WindowHandle window, std::uint64_t generation)
      : desktop_(std::move(desktop)), window_(window), generation_(generation) {}

  std::optional<ProcessId> process_id() override {
    // Taken from the callback's process argument rather than the field, since a scene may leave a
    // field's own process out.
    return read<ProcessId>(ElementCall::ProcessId, [](const FakeField&, ProcessId process) { return process; });
  }
  std::optional<std::int32_t> control_type() override {
    return read<std::int32_t>(ElementCall::ControlType, [](const FakeField& f, ProcessId) { return f.control_type; });
  }
  std::optional<bool> is_enabled() override {
    return read<bool>(ElementCall::IsEnabled, [](const FakeField& f, ProcessId) { return f.enabled; });
  }
  std::optional<bool> is_password() override {
    return read<bool>(ElementCall::IsPassword, [](const FakeField& f, ProcessId) { return f.password; });
  }
  std::optional<bool> is_keyboard_focusable() override {
    return read<bool>(ElementCall::IsKeyboardFocusable,
                      [](const FakeField& f, ProcessId) { return f.keyboard_focusable; });
  }
  std::optional<std::string> name() override {
    return read<std::string>(ElementCall::Name, [](const FakeField& f, ProcessId) { return f.name; });
  }
  std::optional<std::string> automation_id() override {
    return read<std::string>(ElementCall::AutomationId, [](const FakeField& f, ProcessId) { return f.automation_id; });
  }
  std::optional<WindowHandle> native_window() override {
    return read<WindowHandle>(ElementCall::NativeWindow, [](const FakeField& f, ProcessId) { return f.native_window; });
  }
  std::optional<bool> is_multi_line() override {
    // No ElementCall is named, so a scene cannot make this call fail on its own. The outer
    // optional says whether the element is live, the inner one whether the field gives an answer;
    // value_or folds both into one nullopt.
    return read<std::optional<bool>>(std::nullopt, [](const FakeField& f, ProcessId) { return f.multi_line; })
        .value_or(std::nullopt);
  }
  std::optional<Rect> bounding_rectangle() override {
    return read<Rect>(ElementCall::BoundingRectangle, [](const FakeField& f, ProcessId) { return f.rect; });
  }
  std::optional<std::vector<std::int32_t>> runtime_id() override {
    return read<std::vector<std::int32_t>>(ElementCall::RuntimeId,
                                           [](const FakeField& f, ProcessId) { return f.runtime_id; });
  }
  bool has_value_pattern() override {
    // An element that is gone counts as having no pattern, because the bool result has no room for
    // a failure.
    return read<bool>(std::nullopt, [](const FakeField& f, ProcessId) { return f.value_pattern; }).value_or(false);
  }
  bool has_text_pattern() override {
    return read<bool>(std::nullopt, [](const FakeField& f, ProcessId) { return f.text_pattern; }).value_or(false);
  }
  std::optional<bool> value_is_read_only() override {
    // Without a value pattern the answer is nullopt rather than false, so the field is not taken
    // for a writable one.
    auto answer = read<std::optional<bool>>(ElementCall::ReadOnly, [](const FakeField& f, ProcessId) {
      return f.value_pattern ? std::optional<bool>(f.read_only) : std::nullopt;
    });
    return answer.value_or(std::nullopt);
  }
  std::optional<std::u16string> value() override {
    auto answer = read<std::optional<std::u16string>>(ElementCall::Value, [](const FakeField& f, ProcessId) {
      return f.value_pattern ? std::optional<std::u16string>(f.text) : std::nullopt;
    });
    return answer.value_or(std::nullopt);
  }
  std::optional<TextPatternReading> read_text_pattern() override {
    auto answer = read<std::optional<TextPatternReading>>(
        ElementCall::DocumentRange, [](const FakeField& f, ProcessId) -> std::optional<TextPatternReading> {
          if (!f.text_pattern) return std::nullopt;
          TextPatternReading reading;
          reading.text = f.text;
          // The selection can fail by itself: the text is still returned, with the selection left
          // unset.
          if (!f.failing.count(ElementCall::Selection)) {
            // A scene may give a selection backwards. Stored as 8 to 3, it is reported as 3 to 8.
            reading.selection = TextSelection{std::min(f.selection.start, f.selection.end),
                                              std::max(f.selection.start, f.selection.end)};
          }
          return reading;
        });
    return answer.value_or(std::nullopt);
  }

 private:
  // The call's answer, or nullopt when the element is gone or the call is set to fail.
  template <typename T, typename Get>
  std::optional<T> read(std::optional<ElementCall> call, Get get) {
    std::optional<T> answer;
    // The callback writes to the local answer by reference, so it has to run before
    // api_read_element returns. If it does not run, or the call is listed as failing, answer stays
    // empty and the two cases look alike.
    desktop_->api_read_element(window_, generation_, [&](const FakeField& field, ProcessId process) {
      if (call && field.failing.count(*call)) return;
      answer = get(field, process);
    });
    return answer;
  }

  std::shared_ptr<FakeDesktop> desktop_;
  WindowHandle window_;
  std::uint64_t generation_;
};

class FakeAutomationClient final : public AutomationClient {
 public:
  explicit FakeAutomationClient(std::shared_ptr<FakeDesktop> desktop) : desktop_(std::move(desktop)) {}
  std::unique_ptr<AutomationElement> focused_element() override {
    auto focused = desktop_->api_focused_field();
    // No focus is reported as a null pointer, so callers must test the result before using it.
    if (!focused) return nullptr;
    // The generation is fixed at this moment; after the field is recreated, a new call is needed
    // to get a live element.
    return std::make_unique<FakeElement>(desktop_, focused->first, focused->second);
  }

 private:
  std::shared_ptr<FakeDesktop> desktop_;
};

}  // namespace

// The text CoCreateInstance's failure gives on a desktop without UI Automation.
inline constexpr const char* kNoAutomationText = "Class not registered";

Result<std::unique_ptr<AutomationClient>> AutomationView::create_client() {
  // Tested when a client is asked for; focused_element does not repeat the test.
  if (!desktop_->api_automation_available()) return fail(kNoAutomationText);
  return std::unique_ptr<AutomationClient>(std::make_unique<FakeAutomationClient>(desktop_));
}

}  // namespace quorvel::platform::fake

/*
 * Adapts one fake desktop to the Desktop, Clipboard and Automation interfaces, so code written
 * against those can run without the real system. The views hold nothing but the shared pointer,
 * which makes them cheap to create and free of state that could drift apart. Most clipboard calls
 * are forwarded as they are, while several desktop calls also shape the answer, for example by
 * cutting text to the buffer. Automation is reached in order: create_client, then focused_element
 * on the client, then the element's getters.
 */
#pragma once
// The fake desktop seen through the platform interfaces. Each view shares the FakeDesktop
// (and its clock), so the program, the fake and the test all look at one desktop.

#include <memory>

#include "platform/api/automation.h"
#include "platform/api/clipboard.h"
#include "platform/api/desktop.h"
#include "platform/fake/fake_desktop.h"

namespace quorvel::platform::fake {

// For an unknown window the class, title, style and rectangle queries answer with nullopt, an
// empty string or 0, and the send_get_ calls report a failed status instead.
class DesktopView final : public Desktop {
 public:
  explicit DesktopView(std::shared_ptr<FakeDesktop> desktop) : desktop_(std::move(desktop)) {}

  WindowHandle foreground_window() override;
  WindowHandle root_ancestor(WindowHandle window) override;
  WindowThreadProcess window_thread_process(WindowHandle window) override;
  ProcessId current_process_id() override;
  bool is_window(WindowHandle window) override;
  std::optional<std::string> class_name(WindowHandle window) override;
  std::string window_title(WindowHandle window) override;
  std::uint64_t window_style(WindowHandle window) override;
  bool set_foreground_window(WindowHandle window) override;
  std::optional<Rect> window_rect(WindowHandle window) override;
  std::optional<Point> client_to_screen(WindowHandle window, Point client) override;
  std::optional<ThreadCaret> gui_thread_caret(ThreadId thread) override;
  // Nullopt covers process 0, an unknown process and one that cannot be opened.
  std::optional<std::string> process_image_path(ProcessId process) override;
  IntegrityQuery process_integrity(ProcessId process) override;
  IntegrityQuery own_integrity() override;
  bool is_key_down(std::uint16_t virtual_key) override;
  std::uint32_t send_ctrl_v() override;
  // On a hung window the send_get_ calls let timeout_ms pass on the desktop's clock before they
  // return.
  MessageReply<std::uint32_t> send_get_text_length(WindowHandle window, std::uint32_t timeout_ms) override;
  // buffer_units includes the terminating NUL, so the text returned is at least one unit shorter.
  MessageReply<std::u16string> send_get_text(WindowHandle window, std::uint32_t buffer_units,
                                             std::uint32_t timeout_ms) override;
  // Packs both positions into one number, start in the low 16 bits and end in the next 16.
  MessageReply<std::uint64_t> send_get_selection(WindowHandle window, std::uint32_t timeout_ms) override;

 private:
  // Nullopt when the message gets an answer; otherwise its failure, with a hung window's
  // time-out charged to the clock.
  std::optional<MessageStatus> message_fails(WindowHandle window, std::uint32_t timeout_ms);
  std::shared_ptr<FakeDesktop> desktop_;
};

// Checks no order of calls itself: who holds the clipboard, and whether a call is allowed at that
// moment, is for the desktop to decide.
class ClipboardView final : public Clipboard {
 public:
  explicit ClipboardView(std::shared_ptr<FakeDesktop> desktop) : desktop_(std::move(desktop)) {}

  bool open(WindowHandle owner) override { return desktop_->api_clipboard_open(owner); }
  bool close() override { return desktop_->api_clipboard_close(); }
  bool empty() override { return desktop_->api_clipboard_empty(); }
  std::uint32_t sequence_number() override { return desktop_->api_clipboard_sequence(); }
  bool is_format_available(ClipboardFormat format) override { return desktop_->api_clipboard_has(format); }
  std::optional<std::size_t> data_size(ClipboardFormat format) override;
  std::optional<std::string> get_data(ClipboardFormat format) override { return desktop_->api_clipboard_get(format); }
  // The view passes the bytes on as given; it adds no encoding and no terminator.
  bool set_data(ClipboardFormat format, std::string_view bytes) override {
    return desktop_->api_clipboard_set(format, bytes);
  }
  ClipboardFormat register_format(std::string_view name) override { return desktop_->api_register_format(name); }
  // What a Windows desktop saves and marks.
  std::vector<SavedFormat> saved_formats() override;
  std::vector<ClipboardEntry> history_markers() override;

 private:
  std::shared_ptr<FakeDesktop> desktop_;
};

class AutomationView final : public Automation {
 public:
  explicit AutomationView(std::shared_ptr<FakeDesktop> desktop) : desktop_(std::move(desktop)) {}
  // Fails with a message when the desktop has no automation. The client shares the desktop, so it
  // may outlive this view.
  Result<std::unique_ptr<AutomationClient>> create_client() override;

 private:
  std::shared_ptr<FakeDesktop> desktop_;
};

}  // namespace quorvel::platform::fake

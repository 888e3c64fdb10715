#pragma once
// The clipboard on X11: the CLIPBOARD selection, served and read by one selection-owner
// thread with its own connection and a hidden window.
//
// How the Win32-shaped interface maps:
// - open/close: X11 has no clipboard lock, so no other program can hold it ("held by another
//   program" never happens); open fails only while another thread of ours has it open.
//   Changes made between open and close (empty, set_data) are published together at close,
//   as one change of owner, so they count as one change of the sequence number.
// - the sequence number counts XFixes owner-change notices (ours included), and open() and
//   sequence_number() first take in every notice the server has sent, so a copy made by
//   another program before the call is always counted.
// - formats: Unicode text is UTF8_STRING / text/plain;charset=utf-8 (UTF-16 with its NUL at
//   this interface); a registered format is the target of the same name, so MIME types
//   such as "text/html" and "image/png" keep their bytes as they are. The history marker is
//   the "x-kde-passwordManagerHint" target with the value "secret".

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "platform/api/clipboard.h"

// Xlib stays out of headers: its macros (Status, None, Bool) clash with other names.
struct _XDisplay;
union _XEvent;

namespace quorvel::platform::linux_desktop {

inline constexpr std::string_view kSecretHintTarget = "x-kde-passwordManagerHint";

class X11Clipboard final : public Clipboard {
 public:
  static Result<std::unique_ptr<X11Clipboard>> start();
  ~X11Clipboard() override;

  bool open(WindowHandle owner) override;
  bool close() override;
  bool empty() override;
  std::uint32_t sequence_number() override;
  bool is_format_available(ClipboardFormat format) override;
  std::optional<std::size_t> data_size(ClipboardFormat format) override;
  std::optional<std::string> get_data(ClipboardFormat format) override;
  bool set_data(ClipboardFormat format, std::string_view bytes) override;
  ClipboardFormat register_format(std::string_view name) override;
  std::vector<SavedFormat> saved_formats() override;
  std::vector<ClipboardEntry> history_markers() override;

 private:
  struct Transfer;  // an INCR transfer to a requestor
  X11Clipboard() = default;

  // Runs `work` on the selection thread and waits for it.
  template <typename R>
  R on_thread(std::function<R()> work);
  void run();
  void handle_event(_XEvent& event);
  void serve(const _XEvent& request);
  void continue_transfer(const _XEvent& event);
  // Waits (on the selection thread) for an event `match` accepts, handling all others.
  bool wait_for(const std::function<bool(_XEvent&)>& match, int timeout_ms, _XEvent* out);
  void take_in_pending_events();
  unsigned long server_time();
  bool publish(const std::vector<ClipboardEntry>& entries);
  std::optional<std::vector<unsigned long>> owner_targets();
  std::optional<std::string> convert(unsigned long target);
  std::optional<std::string> read_format(ClipboardFormat format);
  bool holds_open() const;
  std::string format_name(ClipboardFormat format);

  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  int xfixes_event_base_ = 0;
  int wake_fd_ = -1;
  std::thread thread_;
  bool stopping_ = false;  // selection thread

  std::mutex tasks_mutex_;
  std::deque<std::function<void()>> tasks_;

  // What we serve while we own the selection: target atoms and bytes (selection thread).
  std::vector<std::pair<unsigned long, std::string>> served_;
  bool owning_ = false;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  std::atomic<std::uint32_t> sequence_{1};

  // The open step of one thread.
  mutable std::mutex open_mutex_;
  std::thread::id holder_;
  bool staged_changed_ = false;
  std::vector<ClipboardEntry> staged_;
  std::map<ClipboardFormat, std::optional<std::string>> read_cache_;

  std::mutex formats_mutex_;
  std::map<std::string, ClipboardFormat> format_ids_;  // by lower-case name
  std::map<ClipboardFormat, std::string> format_names_;

  unsigned long clipboard_ = 0, targets_ = 0, timestamp_ = 0, incr_ = 0, utf8_string_ = 0,
       text_plain_utf8_ = 0, text_plain_ = 0, text_ = 0, property_ = 0, time_property_ = 0;
};

}  // namespace quorvel::platform::linux_desktop

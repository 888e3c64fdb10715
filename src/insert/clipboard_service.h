#pragma once
// The program's clipboard primitives. Every text the program places is hidden from clipboard
// history, cloud sync and clipboard monitors, is remembered by the sequence number it got
// (the own clipboard mark), and is emptied later only if nobody has replaced it meanwhile.
// Thread-safe: the insertion worker, async commands, the clearing timer and shutdown use
// one service at the same time; the clipboard is held open only for each short step.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/api/clipboard.h"
#include "platform/api/clock.h"

namespace quorvel::insert {

inline constexpr int kOpenAttempts = 20;
inline constexpr std::uint32_t kOpenRetryMs = 10;
inline constexpr std::uint64_t kClearAfterMs = 120'000;

using platform::ClipboardEntry;
using ClipboardSnapshot = std::vector<ClipboardEntry>;

class ClipboardService {
 public:
  ClipboardService(platform::Clipboard& clipboard, platform::Clock& clock);
  ~ClipboardService();  // abandons pending clearings (see stop_clearing)
  ClipboardService(const ClipboardService&) = delete;
  ClipboardService& operator=(const ClipboardService&) = delete;

  // The window passed as clipboard owner; 0 (the default) opens without an owner.
  void set_owner_window(platform::WindowHandle owner);

  // Up to 20 attempts 10 ms apart. The caller closes it after a success.
  bool open();
  void close();
  std::uint32_t sequence_number();
  platform::Clipboard& clipboard() { return clipboard_; }

  struct PlacedText {
    std::optional<std::uint32_t> sequence;  // set on success; also the own clipboard mark
    bool clipboard_touched = false;         // false: the user's content is still there as it was
  };
  // Empties the clipboard and puts `text` on it as Unicode text with the three markers.
  PlacedText place(std::u16string_view text);
  // place, answering only the sequence number; nullopt when the clipboard could not be
  // opened, emptied or given the text.
  std::optional<std::uint32_t> place_text(std::u16string_view text) { return place(text).sequence; }

  // Remembers `sequence` as the own clipboard mark and empties the clipboard 120 s from now
  // if it still holds that content then.
  void keep_placed_text(std::uint32_t sequence);
  // The same, but the clearing writes `user_content` back instead of emptying: after a blind
  // paste the text stays for a late fetch, and the user's own copy still comes back.
  void keep_placed_text(std::uint32_t sequence, ClipboardSnapshot user_content);

  // place_text, then keep_placed_text: the user's copy. True when the text is on the clipboard.
  bool copy_text(std::u16string_view text);

  // Empties the clipboard only if its sequence number is still `sequence` (0 does nothing).
  void clear_if_still_ours(std::uint32_t sequence);
  // clear_if_still_ours with the current own clipboard mark.
  void clear_own_text();

  // Empties the clipboard and sets every entry again. With `only_if_sequence`, nothing
  // happens (false) when the clipboard changed from that number meanwhile.
  bool write_back(const ClipboardSnapshot& snapshot, std::optional<std::uint32_t> only_if_sequence);

  // The sequence number the clipboard had right after the program last placed text; 0: none.
  std::uint32_t own_mark() const { return own_mark_.load(); }

  // Kept texts whose clearing has not run yet.
  std::size_t pending_clearings();

  // Ends the clearing timer; pending clearings are dropped. Shutdown calls it before its
  // own final clear_own_text.
  void stop_clearing();

 private:
  struct PendingClear {
    std::uint64_t deadline_ms;
    std::uint32_t sequence;
    std::optional<ClipboardSnapshot> user_content;  // written back instead of emptying
  };

  void schedule_clear(std::uint32_t sequence, std::optional<ClipboardSnapshot> user_content);
  void run_clearing(std::stop_token stop);
  platform::Clipboard& clipboard_;
  platform::Clock& clock_;
  std::atomic<platform::WindowHandle> owner_{0};
  std::atomic<std::uint32_t> own_mark_{0};

  // One timer thread serves every kept text: each deadline is "now + 120 s" on a monotonic
  // clock, so deadlines arrive in order and a FIFO keeps them sorted.
  std::mutex pending_mutex_;
  std::condition_variable pending_changed_;
  std::deque<PendingClear> pending_;
  bool clearing_stopped_ = false;
  std::jthread timer_;
};

}  // namespace quorvel::insert

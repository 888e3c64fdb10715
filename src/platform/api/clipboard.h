#pragma once
// The system clipboard in the Win32 vocabulary. Only one thread of the whole desktop can
// have it open; every content change bumps the sequence number, which is how the program
// tells its own text from another program's.
//
// A desktop whose clipboard has no open state (X11) imitates it: open() is then an exclusive
// step among the program's own threads, never refused because of another program, and the
// changes made between open() and close() are published together at close(), counting as
// one change of the sequence number. Callers read before they write in one step, and read
// the sequence number of their own change after close().

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/desktop_types.h"

namespace quorvel::platform {

// A clipboard format identifier; registered formats are 0xC000 to 0xFFFF, 0 means none.
using ClipboardFormat = std::uint32_t;

inline constexpr ClipboardFormat kCfText = 1;
inline constexpr ClipboardFormat kCfBitmap = 2;
inline constexpr ClipboardFormat kCfOemText = 7;
inline constexpr ClipboardFormat kCfDib = 8;
inline constexpr ClipboardFormat kCfUnicodeText = 13;
inline constexpr ClipboardFormat kCfHdrop = 15;
inline constexpr ClipboardFormat kCfLocale = 16;
inline constexpr ClipboardFormat kCfDibV5 = 17;

// One clipboard format and a copy of its bytes.
struct ClipboardEntry {
  ClipboardFormat format = 0;
  std::string bytes;
  friend bool operator==(const ClipboardEntry&, const ClipboardEntry&) = default;
};

// A format worth saving before the program's text replaces the user's content. `unless_saved`
// (0: none) names a format that makes this one redundant when it was saved first, because
// the system makes one from the other.
struct SavedFormat {
  ClipboardFormat format = 0;
  ClipboardFormat unless_saved = 0;
  friend bool operator==(const SavedFormat&, const SavedFormat&) = default;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // OpenClipboard for the calling thread with an owner window (0 for none). False while
  // another thread or program has it open. Every successful open needs a close().
  virtual bool open(WindowHandle owner) = 0;
  // CloseClipboard; false when the calling thread did not have it open.
  virtual bool close() = 0;
  // EmptyClipboard; needs the clipboard open by the calling thread. Bumps the sequence number.
  virtual bool empty() = 0;
  // GetClipboardSequenceNumber; works without opening.
  virtual std::uint32_t sequence_number() = 0;
  // IsClipboardFormatAvailable; works without opening.
  virtual bool is_format_available(ClipboardFormat format) = 0;
  // GetClipboardData + GlobalSize: the size of the format's data in bytes; nullopt when the
  // clipboard is not open by the calling thread or the format is absent.
  virtual std::optional<std::size_t> data_size(ClipboardFormat format) = 0;
  // GetClipboardData + GlobalLock: a copy of the format's bytes; nullopt as for data_size or
  // when the memory cannot be locked.
  virtual std::optional<std::string> get_data(ClipboardFormat format) = 0;
  // GlobalAlloc(GMEM_MOVEABLE, size or 1 when empty) + copy + SetClipboardData; needs the
  // clipboard open by the calling thread. Replaces that format's data and bumps the sequence
  // number.
  virtual bool set_data(ClipboardFormat format, std::string_view bytes) = 0;
  // RegisterClipboardFormatW: the same id for the same name (ASCII case ignored); 0 on failure.
  virtual ClipboardFormat register_format(std::string_view name) = 0;

  // The formats this desktop's programs keep user content in that are worth saving, in the
  // order they are tried; formats that fail to register are left out.
  virtual std::vector<SavedFormat> saved_formats() = 0;
  // The entries set with every text the program places so that clipboard history, cloud
  // sync and clipboard monitors leave it alone; markers that fail to register are left out.
  virtual std::vector<ClipboardEntry> history_markers() = 0;
};

}  // namespace quorvel::platform

/*
 * Wraps the Win32 clipboard calls, turning handles and BOOL results into bytes, optionals and
 * bools. Data is read or written between open and close, and a writer calls empty before set_data
 * to clear the old content and take ownership. Bytes cross as copies, so no clipboard memory
 * handle reaches a caller.
 */
#include "platform/windows/win_clipboard.h"

#include <windows.h>

#include <cstring>

#include "platform/api/windows_clipboard_formats.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win_desktop.h"

namespace quorvel::platform::windows {

bool WindowsClipboard::open(WindowHandle owner) {
  return ::OpenClipboard(to_hwnd(owner)) != FALSE;
}

bool WindowsClipboard::close() { return ::CloseClipboard() != FALSE; }

bool WindowsClipboard::empty() { return ::EmptyClipboard() != FALSE; }

std::uint32_t WindowsClipboard::sequence_number() { return ::GetClipboardSequenceNumber(); }

bool WindowsClipboard::is_format_available(ClipboardFormat format) {
  return ::IsClipboardFormatAvailable(format) != FALSE;
}

std::optional<std::size_t> WindowsClipboard::data_size(ClipboardFormat format) {
  HANDLE data = ::GetClipboardData(format);
  if (data == nullptr) return std::nullopt;
  // The size of the memory block, which may be rounded up beyond the bytes its writer asked for.
  return ::GlobalSize(data);
}

std::optional<std::string> WindowsClipboard::get_data(ClipboardFormat format) {
  HANDLE data = ::GetClipboardData(format);
  if (data == nullptr) return std::nullopt;
  const void* bytes = ::GlobalLock(data);
  if (bytes == nullptr) return std::nullopt;
  // Copied while locked; the handle belongs to the clipboard and must not be freed here.
  std::string copy(static_cast<const char*>(bytes), ::GlobalSize(data));
  ::GlobalUnlock(data);
  return copy;
}

bool WindowsClipboard::set_data(ClipboardFormat format, std::string_view bytes) {
  // SetClipboardData needs movable memory. Empty input still takes one byte, because a zero-byte
  // movable block cannot be locked.
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (memory == nullptr) return false;
  void* target = ::GlobalLock(memory);
  if (target == nullptr) {
    ::GlobalFree(memory);
    return false;
  }
  if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
  ::GlobalUnlock(memory);
  // The system owns the memory once the call succeeds, and never otherwise.
  if (::SetClipboardData(format, memory) == nullptr) {
    ::GlobalFree(memory);
    return false;
  }
  return true;
}

ClipboardFormat WindowsClipboard::register_format(std::string_view name) {
  if (name.empty()) return 0;
  return ::RegisterClipboardFormatW(wide(name).c_str());
}

std::vector<SavedFormat> WindowsClipboard::saved_formats() { return windows_saved_formats(*this); }

std::vector<ClipboardEntry> WindowsClipboard::history_markers() { return windows_history_markers(*this); }

}  // namespace quorvel::platform::windows

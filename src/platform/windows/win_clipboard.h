#pragma once
// The Win32 clipboard, one call each. Open, read and write on the thread that opened it,
// as Windows requires; the sequence number and format queries from any thread.

#include "platform/api/clipboard.h"

namespace quorvel::platform::windows {

class WindowsClipboard final : public Clipboard {
 public:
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
};

}  // namespace quorvel::platform::windows

#include "insert/clipboard_snapshot.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvel::insert {
namespace {

// A standard format by number or a registered one by name, registered afresh each time.
using SnapshotFormat = std::variant<platform::ClipboardFormat, std::string_view>;

const SnapshotFormat kSnapshotFormats[] = {
    platform::kCfUnicodeText,  platform::kCfText,        kHtmlFormatName,
    kRtfFormatName,            platform::kCfDibV5,       platform::kCfDib,
    kExcludeFromMonitorsName,  kIncludeInHistoryName,    kUploadToCloudName,
};

platform::ClipboardFormat resolve(platform::Clipboard& clipboard, const SnapshotFormat& format) {
  if (const auto* id = std::get_if<platform::ClipboardFormat>(&format)) return *id;
  return clipboard.register_format(std::get<std::string_view>(format));
}

}  // namespace

ClipboardSnapshot read_snapshot(platform::Clipboard& clipboard) {
  ClipboardSnapshot snapshot;
  std::size_t total = 0;
  bool has_dib_v5 = false;
  for (const SnapshotFormat& wanted : kSnapshotFormats) {
    const platform::ClipboardFormat format = resolve(clipboard, wanted);
    if (format == 0 || !clipboard.is_format_available(format)) continue;
    if (format == platform::kCfDib && has_dib_v5) continue;
    const std::optional<std::size_t> size = clipboard.data_size(format);
    if (!size || *size == 0 || *size > kSnapshotLimitBytes) continue;
    std::optional<std::string> bytes = clipboard.get_data(format);
    if (!bytes || bytes->empty()) continue;
    if (total + bytes->size() > kSnapshotLimitBytes) continue;
    total += bytes->size();
    if (format == platform::kCfDibV5) has_dib_v5 = true;
    snapshot.push_back({format, std::move(*bytes)});
  }
  return snapshot;
}

}  // namespace quorvel::insert

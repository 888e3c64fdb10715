#pragma once
// What the engine means by a Windows clipboard's formats, for every desktop that speaks the
// Win32 clipboard (the Windows one and the fake one modelled on it): the formats a snapshot
// keeps, in order, and the three history markers set with every placed text.

#include <string>
#include <string_view>
#include <vector>

#include "platform/api/clipboard.h"

namespace quorvel::platform {

// Each a 4-byte unsigned 0: not for monitors, not in history, not uploaded.
inline std::vector<ClipboardEntry> windows_history_markers(Clipboard& clipboard) {
  std::vector<ClipboardEntry> markers;
  for (std::string_view name : {"ExcludeClipboardContentFromMonitorProcessing", "CanIncludeInClipboardHistory",
                                "CanUploadToCloudClipboard"}) {
    if (const ClipboardFormat id = clipboard.register_format(name)) markers.push_back({id, std::string(4, '\0')});
  }
  return markers;
}

inline std::vector<SavedFormat> windows_saved_formats(Clipboard& clipboard) {
  std::vector<SavedFormat> formats{{kCfUnicodeText}, {kCfText}};
  for (std::string_view name : {"HTML Format", "Rich Text Format"}) {
    if (const ClipboardFormat id = clipboard.register_format(name)) formats.push_back({id});
  }
  // Windows makes the DIB from the V5 bitmap, so the V5 form alone brings both back.
  formats.push_back({kCfDibV5});
  formats.push_back({kCfDib, kCfDibV5});
  for (const ClipboardEntry& marker : windows_history_markers(clipboard)) formats.push_back({marker.format});
  return formats;
}

}  // namespace quorvel::platform

#pragma once
// The program's icon, decoded from the PNG built into the program.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <vector>

namespace quorvel::platform::linux_desktop {

// A new reference, or null when the image cannot be decoded.
GdkPixbuf* program_icon_pixbuf();

// The icon as a tray host wants it: ARGB32 pixels in network byte order.
struct TrayIcon {
  std::vector<unsigned char> argb;
  int size = 0;
};
TrayIcon tray_icon(int size = 64);

}  // namespace quorvel::platform::linux_desktop

/*
 * Decodes the embedded PNG into a pixbuf for the window and, scaled to a square, into raw ARGB
 * bytes for the tray. A failed decode or scaling gives null or a default TrayIcon instead of an
 * error.
 */
#include "platform/linux/host/program_icon.h"

#include "platform/linux/host/page_assets.h"

namespace quorvel::platform::linux_desktop {

GdkPixbuf* program_icon_pixbuf() {
  const std::string_view png = program_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  // The loader owns the pixbuf, so an extra reference is taken before the loader goes; the caller
  // must release it.
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf) g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

TrayIcon tray_icon(int size) {
  TrayIcon icon;
  GdkPixbuf* full = program_icon_pixbuf();
  if (!full) return icon;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(full, size, size, GDK_INTERP_BILINEAR);
  g_object_unref(full);
  if (!scaled) return icon;
  const int channels = gdk_pixbuf_get_n_channels(scaled);
  const int stride = gdk_pixbuf_get_rowstride(scaled);
  const bool alpha = gdk_pixbuf_get_has_alpha(scaled);
  const guchar* pixels = gdk_pixbuf_get_pixels(scaled);
  icon.size = size;
  icon.argb.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Rows may be padded, so the offset uses the stride, not size × channels. An RGBA pixel 10,
      // 20, 30, 255 is stored as 255, 10, 20, 30.
      const guchar* p = pixels + y * stride + x * channels;
      icon.argb.push_back(alpha ? p[3] : 255);
      icon.argb.push_back(p[0]);
      icon.argb.push_back(p[1]);
      icon.argb.push_back(p[2]);
    }
  }
  g_object_unref(scaled);
  return icon;
}

}  // namespace quorvel::platform::linux_desktop

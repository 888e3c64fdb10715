// quorvel-screenshot: saves what the X display shows of one top-level window (found by its
// title) or of the whole screen as PNG. Used by the demo and the desktop tests, which run
// without a developer's display.
//   quorvel-screenshot OUT.png [--title TITLE] [--wait SECONDS]

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

// Looks through the window manager's list of client windows and returns the first whose name
// equals `title` exactly. Without a window manager that sets _NET_CLIENT_LIST nothing is found.
std::optional<Window> find_window(Display* display, const std::string& title) {
  const Atom client_list = XInternAtom(display, "_NET_CLIENT_LIST", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<Window> found;
  // The limit of 4096 counts 32-bit items, so that many windows are read at most. Xlib hands
  // format-32 data back as an array of longs, which is why it can be read as Window values.
  if (XGetWindowProperty(display, DefaultRootWindow(display), client_list, 0, 4096, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success && data) {
    const auto* windows = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(display, windows[i], &name) && name) {
        if (title == name) found = windows[i];
        XFree(name);
      }
    }
    XFree(data);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quorvel-screenshot OUT.png [--title TITLE] [--wait SECONDS]\n");
    return 2;
  }
  const std::string out = argv[1];
  std::string title;
  double wait_seconds = 0;
  // Options come in pairs, so a last option without its value is ignored. --wait matters only
  // along with --title.
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--title") == 0) title = argv[i + 1];
    if (std::strcmp(argv[i], "--wait") == 0) wait_seconds = std::atof(argv[i + 1]);
  }
  // Must come before GTK starts: GDK_DISPLAY_XDISPLAY below works only on an X11 display.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "quorvel-screenshot: cannot open the X display\n");
    return 1;
  }
  GdkDisplay* display = gdk_display_get_default();
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  GdkWindow* root = gdk_get_default_root_window();
  GdkRectangle area{0, 0, gdk_window_get_width(root), gdk_window_get_height(root)};
  if (!title.empty()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_seconds);
    std::optional<Window> window;
    // The search runs before the clock is checked, so --wait 0 still looks once. With --wait 0.25
    // it looks at about 0, 100, 200 and 300 ms, then gives up.
    while (!(window = find_window(xdisplay, title)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!window) {
      std::fprintf(stderr, "quorvel-screenshot: no window titled \"%s\"\n", title.c_str());
      return 1;
    }
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, *window);
    if (!foreign) return 1;
    // Includes the title bar and borders the window manager adds, in root coordinates, as the grab
    // from `root` needs.
    gdk_window_get_frame_extents(foreign, &area);
    g_object_unref(foreign);
  }
  // Read from the root window, so anything covering the chosen window is in the picture too.
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height);
  if (!shot) {
    std::fprintf(stderr, "quorvel-screenshot: the screen could not be read\n");
    return 1;
  }
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(shot, out.c_str(), "png", &error, nullptr);
  g_object_unref(shot);
  if (!saved) {
    std::fprintf(stderr, "quorvel-screenshot: %s\n", error ? error->message : "cannot save");
    if (error) g_error_free(error);
    return 1;
  }
  return 0;
}

/*
 * Answers questions about windows, processes, the caret and the keyboard on an X11 desktop, and
 * sends the paste shortcut. Window facts come from the X server, mostly as properties set by the
 * window manager or the program, the caret from the accessibility bus, and process facts from
 * /proc. Calls on the shared connection run under mutex_; the helpers ending in _locked expect the
 * caller to hold it already. An ErrorTrap turns a window that vanishes midway into a plain failure
 * result.
 */
#include "platform/linux/x11_desktop.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/linux/x11_connection.h"

namespace quorvel::platform::linux_desktop {
namespace {

Window window_of(WindowHandle handle) { return static_cast<Window>(handle); }

// The caret of the focused accessible in screen pixels, when it belongs to `process`.
std::optional<Rect> focused_caret(AtspiHub& hub, ProcessId process) {
  const auto focused = hub.focused_element();
  if (!focused) return std::nullopt;
  AtspiBus& bus = hub.bus();
  if (bus.process_id(*focused) != process) return std::nullopt;
  const auto interfaces = bus.interfaces(*focused);
  if (!interfaces || std::find(interfaces->begin(), interfaces->end(), "Text") == interfaces->end()) return std::nullopt;
  const auto offset = bus.int_property(*focused, "Text", "CaretOffset");
  if (!offset || *offset < 0) return std::nullopt;
  // The bus gives position and size; Rect wants edges, so x 100 with width 8 becomes left 100,
  // right 108.
  auto extents = [&](gint32 at) -> std::optional<Rect> {
    GVariant* reply = bus.call(*focused, "Text", "GetCharacterExtents",
                               g_variant_new("(iu)", at, ATSPI_COORD_TYPE_SCREEN), "(iiii)");
    if (reply == nullptr) return std::nullopt;
    gint32 x = 0, y = 0, width = 0, height = 0;
    g_variant_get(reply, "(iiii)", &x, &y, &width, &height);
    g_variant_unref(reply);
    return Rect{x, y, x + width, y + height};
  };
  auto caret = extents(*offset);
  // With five characters and the caret at offset 5, the extents are empty, so character 4 is asked
  // instead; if it spans 100 to 108, the caret becomes a zero-width rectangle at 108. Offset 0 has
  // no earlier character to fall back on.
  if (caret && caret->right - caret->left <= 0 && caret->bottom - caret->top <= 0 && *offset > 0) {
    // At the end of the text there is no character: use the right edge of the last one.
    caret = extents(*offset - 1);
    if (caret) caret->left = caret->right;
  }
  // Zero width is fine for a caret, but without a height there is no line to place anything
  // beside.
  if (!caret || caret->bottom - caret->top <= 0) return std::nullopt;
  return caret;
}

}  // namespace

// Gives every keysym that counts as the key, so either Shift matches kVkShift. Letters map to the
// lower-case keysym: 'C' is XK_a + 2, which is XK_c. Keys outside these ranges give an empty list,
// which is_key_down() reports as not down.
std::vector<unsigned long> keysyms_of_virtual_key(std::uint16_t vk) {
  if (vk == kVkShift) return {XK_Shift_L, XK_Shift_R};
  if (vk == kVkControl) return {XK_Control_L, XK_Control_R};
  if (vk == kVkMenu) return {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R};
  if (vk >= 'A' && vk <= 'Z') return {static_cast<unsigned long>(XK_a + (vk - 'A'))};
  if (vk >= '0' && vk <= '9') return {static_cast<unsigned long>(XK_0 + (vk - '0'))};
  if (vk >= kVkF1 && vk <= kVkF24) return {static_cast<unsigned long>(XK_F1 + (vk - kVkF1))};
  return {};
}

// Takes over the connection, which the destructor closes. The hub may be null; then
// gui_thread_caret() has no answer and the rest works as usual.
X11Desktop::X11Desktop(Display* display, std::shared_ptr<AtspiHub> hub)
    : display_(display), hub_(std::move(hub)), root_(DefaultRootWindow(display)) {
  net_active_window_ = intern(display_, "_NET_ACTIVE_WINDOW");
  net_wm_pid_ = intern(display_, "_NET_WM_PID");
  net_wm_name_ = intern(display_, "_NET_WM_NAME");
  wm_state_ = intern(display_, "WM_STATE");
  net_frame_extents_ = intern(display_, "_NET_FRAME_EXTENTS");
  utf8_string_ = intern(display_, "UTF8_STRING");
}

X11Desktop::~X11Desktop() { XCloseDisplay(display_); }

WindowHandle X11Desktop::foreground_window() {
  std::lock_guard lock(mutex_);
  const auto active = read_cardinals(display_, root_, net_active_window_, XA_WINDOW);
  if (!active || active->empty()) return 0;
  return static_cast<WindowHandle>((*active)[0]);
}

// Climbs from the window towards the root and stops at the first one carrying WM_STATE. Gives 0
// for the root itself, for a window that is gone, and when 64 levels pass without a result.
WindowHandle X11Desktop::root_ancestor_locked(Window window) {
  // The program's own top-level window is the one the window manager marked with WM_STATE;
  // above it there may be a frame of the window manager's.
  ErrorTrap trap(display_);
  Window current = window;
  for (int depth = 0; depth < 64 && current != None && current != root_; ++depth) {
    if (read_cardinals(display_, current, wm_state_, wm_state_)) return static_cast<WindowHandle>(current);
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, current, &root, &parent, &children, &count) || trap.failed()) return 0;
    if (children) XFree(children);
    // Nothing on the way up had WM_STATE, as with a window the window manager does not handle, so
    // the highest one below the root stands in.
    if (parent == root_ || parent == None) return static_cast<WindowHandle>(current);
    current = parent;
  }
  return 0;
}

WindowHandle X11Desktop::root_ancestor(WindowHandle window) {
  if (window == 0) return 0;
  std::lock_guard lock(mutex_);
  return root_ancestor_locked(window_of(window));
}

// Child windows often lack _NET_WM_PID, so the top-level window is asked second. 0 means neither
// names a process.
ProcessId X11Desktop::pid_locked(Window window) {
  if (auto pid = read_cardinals(display_, window, net_wm_pid_, XA_CARDINAL); pid && !pid->empty()) {
    return static_cast<ProcessId>((*pid)[0]);
  }
  const WindowHandle top = root_ancestor_locked(window);
  if (top == 0 || window_of(top) == window) return 0;
  if (auto pid = read_cardinals(display_, window_of(top), net_wm_pid_, XA_CARDINAL); pid && !pid->empty()) {
    return static_cast<ProcessId>((*pid)[0]);
  }
  return 0;
}

WindowThreadProcess X11Desktop::window_thread_process(WindowHandle window) {
  if (window == 0) return {};
  std::lock_guard lock(mutex_);
  const ProcessId pid = pid_locked(window_of(window));
  // X11 knows no thread of a window, so the process id fills both fields; gui_thread_caret()
  // relies on this when it compares its thread argument with a process id.
  return {pid, pid};
}

ProcessId X11Desktop::current_process_id() { return static_cast<ProcessId>(getpid()); }

bool X11Desktop::is_window(WindowHandle window) {
  if (window == 0) return false;
  std::lock_guard lock(mutex_);
  ErrorTrap trap(display_);
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window_of(window), &attributes) != 0 && !trap.failed();
}

std::optional<std::string> X11Desktop::class_name(WindowHandle window) {
  if (window == 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  ErrorTrap trap(display_);
  XClassHint hint{nullptr, nullptr};
  if (!XGetClassHint(display_, window_of(window), &hint) || trap.failed()) return std::nullopt;
  std::string result = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return result;
}

std::string X11Desktop::window_title(WindowHandle window) {
  if (window == 0) return "";
  std::lock_guard lock(mutex_);
  // _NET_WM_NAME is already UTF-8. The older WM_NAME may be in another encoding and is converted
  // below.
  if (auto title = read_utf8_property(display_, window_of(window), net_wm_name_)) return *title;
  ErrorTrap trap(display_);
  XTextProperty property{};
  if (!XGetWMName(display_, window_of(window), &property) || trap.failed() || property.value == nullptr) {
    return "";
  }
  std::string title;
  char** list = nullptr;
  int count = 0;
  // Negative results are errors; a positive one counts characters that could not be converted, and
  // such a title is still usable.
  if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) >= Success && count > 0 && list) {
    title = list[0];
  }
  if (list) XFreeStringList(list);
  XFree(property.value);
  return title;
}

bool X11Desktop::set_foreground_window(WindowHandle window) {
  if (window == 0) return false;
  std::lock_guard lock(mutex_);
  ErrorTrap trap(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_of(window);
  event.xclient.message_type = net_active_window_;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // a pager's request: window managers honour it
  event.xclient.data.l[1] = CurrentTime;
  // Sent to the root window with these masks so that the window manager receives it. True
  // therefore means the request went out without an X error, not that the window is already in
  // front.
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  return !trap.failed();
}

std::optional<Rect> X11Desktop::window_rect(WindowHandle window) {
  if (window == 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  ErrorTrap trap(display_);
  XWindowAttributes attributes;
  Window child = None;
  int x = 0, y = 0;
  // The x and y in the attributes are relative to the parent, which may be the window manager's
  // frame, so the window's own corner is translated to root coordinates instead.
  if (!XGetWindowAttributes(display_, window_of(window), &attributes) ||
      !XTranslateCoordinates(display_, window_of(window), root_, 0, 0, &x, &y, &child) || trap.failed()) {
    return std::nullopt;
  }
  Rect rect{x, y, x + attributes.width, y + attributes.height};
  // The frame the window manager draws is part of the window as the user sees it.
  if (auto frame = read_cardinals(display_, window_of(window), net_frame_extents_, XA_CARDINAL);
      frame && frame->size() == 4) {
    // The property's order is left, right, top, bottom. A window at 100,100 of 800 by 600 with
    // extents 1, 1, 30, 1 gives left 99, top 70, right 901, bottom 701.
    rect.left -= static_cast<std::int32_t>((*frame)[0]);
    rect.right += static_cast<std::int32_t>((*frame)[1]);
    rect.top -= static_cast<std::int32_t>((*frame)[2]);
    rect.bottom += static_cast<std::int32_t>((*frame)[3]);
  }
  return rect;
}

std::optional<Point> X11Desktop::client_to_screen(WindowHandle window, Point client) {
  if (window == 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  ErrorTrap trap(display_);
  Window child = None;
  int x = 0, y = 0;
  if (!XTranslateCoordinates(display_, window_of(window), root_, client.x, client.y, &x, &y, &child) ||
      trap.failed()) {
    return std::nullopt;
  }
  return Point{x, y};
}

// Holds no lock of its own: the window calls it makes each lock mutex_, and the connection stays
// free for other threads while the accessibility bus is asked. Only the process of the foreground
// window gets an answer.
std::optional<ThreadCaret> X11Desktop::gui_thread_caret(ThreadId thread) {
  if (hub_ == nullptr || thread == 0) return std::nullopt;
  const WindowHandle foreground = foreground_window();
  if (foreground == 0 || window_thread_process(foreground).process_id != thread) return std::nullopt;
  const std::optional<Rect> caret = focused_caret(*hub_, thread);
  if (!caret) return std::nullopt;
  const auto origin = client_to_screen(foreground, {0, 0});
  if (!origin) return std::nullopt;
  // From screen to client coordinates: with the client origin at 100,200, a caret at 150,260
  // becomes 50,60.
  return ThreadCaret{foreground, Rect{caret->left - origin->x, caret->top - origin->y, caret->right - origin->x,
                                      caret->bottom - origin->y}};
}

std::optional<std::string> X11Desktop::process_image_path(ProcessId process) {
  if (process == 0) return std::nullopt;
  const std::string link = "/proc/" + std::to_string(process) + "/exe";
  std::string path(PATH_MAX, '\0');
  const ssize_t length = readlink(link.c_str(), path.data(), path.size());
  if (length <= 0) return std::nullopt;
  // readlink() writes no closing NUL, so its return value is the only mark of where the path ends.
  path.resize(static_cast<std::size_t>(length));
  return path;
}

IntegrityQuery X11Desktop::process_integrity(ProcessId process) {
  // Input to another user's program may be refused or land where we cannot check it, so it
  // counts as out of reach, like a program running above us on Windows.
  const std::string entry = "/proc/" + std::to_string(process);
  struct stat info {};
  if (stat(entry.c_str(), &info) != 0 || info.st_uid != geteuid()) return {};
  // Opened only to learn whether the process's details can be read; the content is not used.
  const int status = open((entry + "/status").c_str(), O_RDONLY | O_CLOEXEC);
  if (status < 0) return {};
  close(status);
  return {true, kIntegrityMedium};
}

// The same level process_integrity() gives a reachable process, so the two compare as equals.
IntegrityQuery X11Desktop::own_integrity() { return {true, kIntegrityMedium}; }

bool X11Desktop::is_key_down(std::uint16_t virtual_key) {
  const std::vector<unsigned long> keysyms = keysyms_of_virtual_key(virtual_key);
  if (keysyms.empty()) return false;
  std::lock_guard lock(mutex_);
  char keys[32] = {};
  XQueryKeymap(display_, keys);
  for (unsigned long keysym : keysyms) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    // The keymap holds one bit per keycode: keycode 38 is bit 6 of byte 4. Code 0 means the
    // current layout has no key for the keysym.
    if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) return true;
  }
  return false;
}

// Returns how many of the four strokes were accepted; 4 is a complete Ctrl+V. The first failure
// ends the sequence, and the releases made to tidy up are not counted.
std::uint32_t X11Desktop::send_ctrl_v() {
  std::lock_guard lock(mutex_);
  const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
  const KeyCode v = XKeysymToKeycode(display_, XK_v);
  std::uint32_t inserted = 0;
  const std::pair<KeyCode, Bool> strokes[] = {{control, True}, {v, True}, {v, False}, {control, False}};
  for (const auto& [code, down] : strokes) {
    if (code == 0 || !XTestFakeKeyEvent(display_, code, down, CurrentTime)) break;
    ++inserted;
  }
  // Keys left down by a partial sequence would turn the user's typing into shortcuts.
  if (inserted == 2) (void)XTestFakeKeyEvent(display_, v, False, CurrentTime);
  if (inserted >= 1 && inserted <= 3) (void)XTestFakeKeyEvent(display_, control, False, CurrentTime);
  // Fake key events wait in Xlib's output buffer; this sends them and returns once the server has
  // processed them.
  XSync(display_, False);
  return inserted;
}

}  // namespace quorvel::platform::linux_desktop

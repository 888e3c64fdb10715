/*
 * Creates, shapes and paints a small click-through window with Xlib, XFixes, cairo and pango.
 * ensure_created must succeed before show has any effect; show stores the bounds and content, and
 * paint draws from that stored copy, both at once and when the connection's paint_badge is called.
 * The window's id, the paint callback and the timer live in the shared ShortcutConnection, so code
 * that holds the connection can reach them without knowing this class.
 */
#include "platform/linux/x11_badge_window.h"

#include <cairo-xlib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/linux/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace quorvel::platform::linux_desktop {
namespace {

// Sizes go to pango in its own units, PANGO_SCALE to the pixel; the absolute size makes
// font_height pixels rather than points. The caller owns the layout and must release it with
// g_object_unref.
PangoLayout* make_layout(cairo_t* cr, std::string_view text, std::int32_t wrap_width, std::int32_t font_height,
                         FontWeight weight) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kBadgeFontFamily);
  pango_font_description_set_absolute_size(font, font_height * PANGO_SCALE);
  pango_font_description_set_weight(font, weight == FontWeight::Semibold ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_width(layout, wrap_width * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

// Row spans of a rounded rectangle from (0, 0) to (width, height) with a corner ellipse of
// `corner` by `corner` pixels.
std::vector<XRectangle> rounded_rows(int width, int height, int corner) {
  std::vector<XRectangle> rows;
  const double radius = corner / 2.0;
  for (int y = 0; y < height; ++y) {
    double inset = 0;
    // Each row is tested at its pixel centre. With corner 8 the radius is 4: row 0 has dy 3.5, so
    // the inset is 4 - sqrt(16 - 12.25), about 2.06, and the span starts at x 2.
    const double cy = y + 0.5;
    double dy = 0;
    if (cy < radius) dy = radius - cy;
    if (cy > height - radius) dy = cy - (height - radius);
    if (dy > 0 && radius > 0) inset = radius - std::sqrt(std::max(0.0, radius * radius - dy * dy));
    const int left = static_cast<int>(inset + 0.5);
    if (width - 2 * left <= 0) continue;
    rows.push_back(XRectangle{static_cast<short>(left), static_cast<short>(y),
                              static_cast<unsigned short>(width - 2 * left), 1});
  }
  return rows;
}

}  // namespace

X11BadgeWindow::X11BadgeWindow(std::shared_ptr<ShortcutConnection> connection) : connection_(std::move(connection)) {}

X11BadgeWindow::~X11BadgeWindow() {
  if (window_ != 0 && connection_->display) {
    // The callback captures this object, so it is withdrawn before the window goes and no later
    // paint can reach a dead badge.
    connection_->badge = 0;
    connection_->paint_badge = nullptr;
    XDestroyWindow(connection_->display, window_);
    XFlush(connection_->display);
  }
}

bool X11BadgeWindow::ensure_created(std::uint8_t opacity) {
  // The opacity counts on the first successful call only; later calls return here.
  if (window_ != 0) return true;
  Display* display = connection_->display;
  ErrorTrap trap(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  attributes.event_mask = ExposureMask;
  const Window window =
      XCreateWindow(display, connection_->root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  if (trap.failed() || window == 0) return false;

  // Never takes the keyboard focus.
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(display, window, &hints);
  const Atom type = intern(display, "_NET_WM_WINDOW_TYPE");
  Atom notification = intern(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION");
  XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&notification), 1);
  // A compositor applies the opacity; without one the badge is drawn solid.
  unsigned long level = static_cast<unsigned long>(opacity) * 0x01010101ul;
  // The opacity byte is repeated to fill 32 bits: 0x80 becomes 0x80808080. Xlib takes format-32
  // data as longs, hence the type of level.
  XChangeProperty(display, window, intern(display, "_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&level), 1);
  XStoreName(display, window, "quorvel badge");
  // An empty input shape lets every click through to the window below.
  XserverRegion empty = XFixesCreateRegion(display, nullptr, 0);
  XFixesSetWindowShapeRegion(display, window, ShapeInput, 0, 0, empty);
  XFixesDestroyRegion(display, empty);
  if (trap.failed()) {
    XDestroyWindow(display, window);
    return false;
  }
  // The id is kept only once the steps above have passed, so a nonzero window_ means a finished
  // window and a failed attempt can be repeated.
  window_ = window;
  connection_->badge = window;
  connection_->paint_badge = [this] { paint(); };
  return true;
}

// Uses the same make_layout as paint, so text is measured with the settings it is drawn with. A 1
// by 1 image surface is enough, since nothing is drawn, and no window is needed.
TextExtent X11BadgeWindow::measure_line(std::string_view text, std::int32_t wrap_width, std::int32_t font_height,
                                        FontWeight weight) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = make_layout(cr, text, wrap_width, font_height, weight);
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return TextExtent{logical.width, logical.height};
}

void X11BadgeWindow::show(const Rect& bounds, std::int32_t corner, const BadgeContent& content) {
  if (window_ == 0) return;
  Display* display = connection_->display;
  ErrorTrap trap(display);
  bounds_ = bounds;
  content_ = content;
  // X refuses a window with a zero width or height.
  const int width = std::max(1, bounds.width());
  const int height = std::max(1, bounds.height());
  XMoveResizeWindow(display, window_, bounds.left, bounds.top, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // The shape is one pixel larger than the window each way, and the window clips it: an inset of 2
  // takes two columns on the left but one on the right.
  std::vector<XRectangle> rows = rounded_rows(width + 1, height + 1, corner);
  XserverRegion shape = XFixesCreateRegion(display, rows.data(), static_cast<int>(rows.size()));
  XFixesSetWindowShapeRegion(display, window_, ShapeBounding, 0, 0, shape);
  XFixesDestroyRegion(display, shape);
  XMapRaised(display, window_);
  visible_ = true;
  paint();
  XFlush(display);
}

void X11BadgeWindow::paint() {
  if (window_ == 0 || !visible_) return;
  Display* display = connection_->display;
  const int width = std::max(1, bounds_.width());
  const int height = std::max(1, bounds_.height());
  cairo_surface_t* surface =
      cairo_xlib_surface_create(display, window_, DefaultVisual(display, DefaultScreen(display)), width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, content_.fill.red / 255.0, content_.fill.green / 255.0, content_.fill.blue / 255.0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Padding wider than the badge would make the width negative, and pango wraps only within a
  // positive one.
  const int wrap = std::max(1, width - 2 * content_.padding_x);
  double y = content_.padding_top;
  for (const BadgeLine& line : content_.lines) {
    PangoLayout* layout = make_layout(cr, line.text, wrap, content_.font_height, line.weight);
    cairo_move_to(cr, content_.padding_x, y);
    pango_cairo_show_layout(cr, layout);
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    // Lines stack by their laid-out height, so a wrapped line pushes the next down: from y 4, a
    // height of 32 and a gap of 2 put the next at 38.
    y += logical.height + content_.line_gap;
    g_object_unref(layout);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  XFlush(display);
}

void X11BadgeWindow::hide() {
  if (window_ == 0) return;
  // With the flag cleared, a late paint callback draws nothing; the window itself is kept for the
  // next show.
  visible_ = false;
  XUnmapWindow(connection_->display, window_);
  XFlush(connection_->display);
}

void X11BadgeWindow::restart_timer(std::uint32_t ms) {
  connection_->timer_period = std::chrono::milliseconds(ms);
  // A second call moves the one due time rather than adding another timer.
  connection_->timer_due = std::chrono::steady_clock::now() + connection_->timer_period;
}

void X11BadgeWindow::kill_timer() { connection_->timer_due.reset(); }

void X11BadgeWindow::set_timer_handler(std::function<void()> handler) {
  connection_->timer_handler = std::move(handler);
}

}  // namespace quorvel::platform::linux_desktop

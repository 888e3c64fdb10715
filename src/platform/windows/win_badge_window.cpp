/*
 * Shows a small text popup and repaints it from a stored copy of its content. ensure_created must
 * succeed first: before that, measure_line gives a default extent, and showing, hiding and the
 * timer calls do nothing. show stores the content, shapes and places the window, then forces a
 * paint, which window_procedure routes to paint through the object pointer kept in the window's
 * user data. measure_line and paint use the same font builder and text flags, so a box sized from
 * measured lines fits what is drawn.
 */
#include "platform/windows/win_badge_window.h"

#include "platform/windows/wide_text.h"

namespace quorvel::platform::windows {
namespace {

constexpr wchar_t kClassName[] = L"QuorvelBadge";
constexpr UINT_PTR kTimerId = 1;

// The desktop's UI face (the message font) at `height` pixels of character height.
HFONT badge_font(std::int32_t height, FontWeight weight) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font{};
  // If the query fails, font stays zeroed and GDI picks the face, while the height, weight and
  // quality below still apply.
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) font = metrics.lfMessageFont;
  font.lfHeight = -height;  // negative: character height, not cell height
  font.lfWidth = 0;
  font.lfWeight = static_cast<LONG>(weight);
  font.lfQuality = CLEARTYPE_QUALITY;
  return ::CreateFontIndirectW(&font);
}

// Measuring and painting must share these flags, or the lines would wrap differently. DT_NOPREFIX
// keeps an ampersand as a plain character.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP;

bool register_class() {
  // The static local registers once per process and remembers the outcome, so a failed
  // registration is not tried again.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // Messages sent during creation go to the default procedure; ensure_created installs
    // window_procedure only after the object pointer is stored.
    window_class.lpfnWndProc = ::DefWindowProcW;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.lpszClassName = kClassName;
    return ::RegisterClassExW(&window_class) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

WindowsBadgeWindow::~WindowsBadgeWindow() {
  // Windows lets only the creating thread destroy a window. The members are still alive here for
  // the messages this call sends.
  if (window_ != nullptr) ::DestroyWindow(window_);
}

bool WindowsBadgeWindow::ensure_created(std::uint8_t opacity) {
  // A later call keeps the first opacity; the new value is ignored.
  if (window_ != nullptr) return true;
  if (!register_class()) return false;
  // Layered (its opacity), topmost, never activated, no taskbar button, clicks pass through.
  const DWORD ex_style = WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;
  // Created at 1 by 1 without WS_VISIBLE, so nothing appears until show gives it a place and size.
  window_ = ::CreateWindowExW(ex_style, kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) return false;
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&window_procedure));
  ::SetLayeredWindowAttributes(window_, 0, opacity, LWA_ALPHA);
  return true;
}

TextExtent WindowsBadgeWindow::measure_line(std::string_view text, std::int32_t wrap_width,
                                            std::int32_t font_height, FontWeight weight) {
  if (window_ == nullptr) return {};
  HDC context = ::GetDC(window_);
  HFONT font = badge_font(font_height, weight);
  HGDIOBJ previous = ::SelectObject(context, font);
  const std::wstring wide_text = wide(text);
  // Only the width limits the text: DT_CALCRECT moves the bottom down to fit. With a wrap width of
  // 200, text that breaks into two 16-pixel lines gives a height of 32.
  RECT bounds{0, 0, wrap_width, 0};
  ::DrawTextW(context, wide_text.c_str(), static_cast<int>(wide_text.size()), &bounds, kTextFormat | DT_CALCRECT);
  ::SelectObject(context, previous);
  ::DeleteObject(font);
  ::ReleaseDC(window_, context);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void WindowsBadgeWindow::show(const Rect& bounds, std::int32_t corner, const BadgeContent& content) {
  if (window_ == nullptr) return;
  // Copied because WM_PAINT may come again after the caller's content is gone.
  content_ = content;
  // The system owns the region once it is set.
  HRGN region = ::CreateRoundRectRgn(0, 0, bounds.width() + 1, bounds.height() + 1, corner, corner);
  if (region != nullptr && !::SetWindowRgn(window_, region, FALSE)) ::DeleteObject(region);
  ::SetWindowPos(window_, HWND_TOPMOST, bounds.left, bounds.top, bounds.width(), bounds.height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ::InvalidateRect(window_, nullptr, TRUE);
  ::UpdateWindow(window_);
}

void WindowsBadgeWindow::hide() {
  if (window_ != nullptr) ::ShowWindow(window_, SW_HIDE);
}

void WindowsBadgeWindow::restart_timer(std::uint32_t ms) {
  // Setting a timer with the same id replaces it, so the wait starts afresh. It keeps ticking
  // every `ms` until kill_timer.
  if (window_ != nullptr) ::SetTimer(window_, kTimerId, ms, nullptr);
}

void WindowsBadgeWindow::kill_timer() {
  if (window_ != nullptr) ::KillTimer(window_, kTimerId);
}

void WindowsBadgeWindow::set_timer_handler(std::function<void()> handler) { timer_handler_ = std::move(handler); }

void WindowsBadgeWindow::paint() {
  PAINTSTRUCT paint_info{};
  HDC context = ::BeginPaint(window_, &paint_info);
  RECT client{};
  ::GetClientRect(window_, &client);
  HBRUSH fill = ::CreateSolidBrush(RGB(content_.fill.red, content_.fill.green, content_.fill.blue));
  ::FillRect(context, &client, fill);
  ::DeleteObject(fill);
  ::SetBkMode(context, TRANSPARENT);
  ::SetTextColor(context, RGB(255, 255, 255));
  // Each line starts below the previous one: with a top padding of 8, a 16-pixel line and a gap of
  // 4, the second line starts at 28.
  std::int32_t top = content_.padding_top;
  for (const BadgeLine& line : content_.lines) {
    HFONT font = badge_font(content_.font_height, line.weight);
    HGDIOBJ previous = ::SelectObject(context, font);
    const std::wstring text = wide(line.text);
    RECT bounds{content_.padding_x, top, client.right - content_.padding_x, client.bottom};
    // Measured on a copy, since DT_CALCRECT overwrites its rectangle and the drawing still needs
    // the full one.
    RECT measured = bounds;
    ::DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &measured, kTextFormat | DT_CALCRECT);
    ::DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds, kTextFormat);
    top += (measured.bottom - measured.top) + content_.line_gap;
    ::SelectObject(context, previous);
    ::DeleteObject(font);
  }
  ::EndPaint(window_, &paint_info);
}

LRESULT CALLBACK WindowsBadgeWindow::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<WindowsBadgeWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      // HTTRANSPARENT passes the hit only to windows of the same thread; for other programs'
      // windows the layered and transparent styles do it.
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_PAINT:
      if (self != nullptr) {
        self->paint();
        return 0;
      }
      break;
    case WM_TIMER:
      if (self != nullptr && wparam == kTimerId) {
        // Without a handler the tick is simply consumed.
        if (self->timer_handler_) self->timer_handler_();
        return 0;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace quorvel::platform::windows

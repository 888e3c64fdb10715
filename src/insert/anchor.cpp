/*
 * Turns the foreground thread's caret, the inspected element or the target's root window into one
 * screen rectangle. find_anchor tries the caret first and calls inspect only when that gives
 * nothing. The one inspection then serves both remaining choices.
 */
#include "insert/anchor.h"

namespace quorvel::insert {
namespace {

std::optional<platform::Rect> caret_anchor(platform::Desktop& desktop) {
  const platform::WindowHandle foreground = desktop.foreground_window();
  if (foreground == 0) return std::nullopt;
  const auto thread = desktop.window_thread_process(foreground).thread_id;
  if (thread == 0) return std::nullopt;
  const auto caret = desktop.gui_thread_caret(thread);
  if (!caret || caret->window == 0) return std::nullopt;
  const platform::Rect rect = widen_caret(caret->caret);
  // The caret comes in client coordinates of its own window, so both corners are converted, and
  // one failure drops the caret altogether. Widening comes first, so the two points passed on are
  // already at least one pixel apart.
  const auto top_left = desktop.client_to_screen(caret->window, {rect.left, rect.top});
  const auto bottom_right = desktop.client_to_screen(caret->window, {rect.right, rect.bottom});
  if (!top_left || !bottom_right) return std::nullopt;
  return platform::Rect{top_left->x, top_left->y, bottom_right->x, bottom_right->y};
}

}  // namespace

platform::Rect widen_caret(platform::Rect caret) {
  // Carets are often zero pixels wide; the badge aligns to the right edge.
  if (caret.right < caret.left + 1) caret.right = caret.left + 1;
  return caret;
}

platform::Rect window_anchor(platform::Rect window) {
  // The sum is taken in 64 bits because two large coordinates could overflow 32. Edges 100 and 901
  // give 500.
  const std::int32_t x =
      static_cast<std::int32_t>((static_cast<std::int64_t>(window.left) + window.right) / 2);
  const std::int32_t y = window.top + kWindowAnchorDrop;
  return platform::Rect{x, y, x, y};
}

std::optional<platform::Rect> find_anchor(platform::Desktop& desktop,
                                          platform::AutomationClient& automation) {
  if (auto caret = caret_anchor(desktop)) return caret;

  const Inspection inspection = inspect(desktop, automation);
  if (inspection.element) {
    const auto bounds = inspection.element->bounding_rectangle();
    // Empty or inverted bounds fall through to the window anchor.
    if (bounds && bounds->right > bounds->left && bounds->bottom > bounds->top) return bounds;
  }
  if (inspection.target.hwnd != 0) {
    const platform::WindowHandle window = inspection.target.hwnd;
    platform::WindowHandle root = desktop.root_ancestor(window);
    if (root == 0) root = window;
    if (const auto rect = desktop.window_rect(root)) return window_anchor(*rect);
  }
  return std::nullopt;
}

}  // namespace quorvel::insert

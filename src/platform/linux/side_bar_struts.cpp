/*
 * Turns side bars into X11 struts and struts back into free rectangles, with no X calls and no
 * state. The result of free_area feeds work_area_without. Rectangles exclude their right and
 * bottom edges, while a strut's end is inclusive.
 */
#include "platform/linux/side_bar_struts.h"

#include <algorithm>

namespace quorvel::platform::linux_desktop {
namespace {

// The strut's end is inclusive and the monitor's is not: a strut over rows 0 to 1079 misses a
// monitor that starts at 1080.
bool overlaps(long start, long end, long from, long to) { return start < to && end >= from; }

}  // namespace

Strut strut_for(SideBarEdge edge, const Rect& rect, int root_width) {
  Strut strut;
  if (edge == SideBarEdge::Left) {
    strut.values[kLeft] = rect.right;
    strut.values[kLeftStart] = rect.top;
    strut.values[kLeftEnd] = rect.bottom - 1;
  } else {
    // Right struts count inwards from the root window's right edge: a bar from x 3800 on a root of
    // 3840 reserves 40.
    strut.values[kRight] = root_width - rect.left;
    strut.values[kRightStart] = rect.top;
    strut.values[kRightEnd] = rect.bottom - 1;
  }
  return strut;
}

Rect free_area(const Rect& monitor, const std::vector<Strut>& others, int root_width, int root_height) {
  Rect free = monitor;
  for (const Strut& s : others) {
    const long* v = s.values;
    if (v[kLeft] > 0 && overlaps(v[kLeftStart], v[kLeftEnd], monitor.top, monitor.bottom)) {
      // The widest strut wins, and the clamp to the monitor's far edge keeps a strut that reaches
      // beyond it from pushing past.
      free.left = std::max<long>(free.left, std::min<long>(v[kLeft], monitor.right));
    }
    if (v[kRight] > 0 && overlaps(v[kRightStart], v[kRightEnd], monitor.top, monitor.bottom)) {
      free.right = std::min<long>(free.right, std::max<long>(root_width - v[kRight], monitor.left));
    }
    if (v[kTop] > 0 && overlaps(v[kTopStart], v[kTopEnd], monitor.left, monitor.right)) {
      free.top = std::max<long>(free.top, std::min<long>(v[kTop], monitor.bottom));
    }
    if (v[kBottom] > 0 && overlaps(v[kBottomStart], v[kBottomEnd], monitor.left, monitor.right)) {
      free.bottom = std::min<long>(free.bottom, std::max<long>(root_height - v[kBottom], monitor.top));
    }
  }
  return free;
}

Rect work_area_without(const Rect& work_area, const Strut& own, const Rect& others_free, int root_width,
                       int root_height) {
  const long* v = own.values;
  Rect area = work_area;
  if (v[kLeft] > 0 && area.left == v[kLeft]) area.left = std::min(area.left, others_free.left);
  if (v[kRight] > 0 && area.right == root_width - v[kRight]) area.right = std::max(area.right, others_free.right);
  if (v[kTop] > 0 && area.top == v[kTop]) area.top = std::min(area.top, others_free.top);
  if (v[kBottom] > 0 && area.bottom == root_height - v[kBottom]) {
    area.bottom = std::max(area.bottom, others_free.bottom);
  }
  return area;
}

}  // namespace quorvel::platform::linux_desktop

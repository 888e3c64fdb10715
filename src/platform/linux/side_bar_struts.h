#pragma once
// The arithmetic of X11 side bars: what a strut (_NET_WM_STRUT_PARTIAL) reserves, what the
// struts of other windows leave free, and the work area once the panel's own strut is gone.
// Pure; the panel window (host/x11_panel_window.h) reads and writes the properties.

#include <vector>

#include "platform/api/geometry.h"
#include "platform/api/panel_window.h"

namespace quorvel::platform::linux_desktop {

// What a strut reserves at one edge, in root-window pixels (the twelve cardinals of
// _NET_WM_STRUT_PARTIAL: left, right, top, bottom, then start and end of each).
struct Strut {
  long values[12] = {};
  bool operator==(const Strut&) const = default;
};

enum StrutIndex { kLeft, kRight, kTop, kBottom, kLeftStart, kLeftEnd, kRightStart, kRightEnd, kTopStart, kTopEnd,
                  kBottomStart, kBottomEnd };

// The strut that reserves `rect` at `edge` of a root window `root_width` pixels wide.
Strut strut_for(SideBarEdge edge, const Rect& rect, int root_width);

// The part of `monitor` that the struts of other windows leave free, in the same pixels.
Rect free_area(const Rect& monitor, const std::vector<Strut>& others, int root_width, int root_height);

// The work area with the strip `own` reserved given back. The window manager announces the
// new work area only a while after a strut is deleted, so until then its work area still
// stops at the panel's former side bar. Each edge that stops exactly where `own` did moves
// out as far as the other windows' struts allow (`others_free`, from free_area); the
// window manager's other edges stay as they are.
Rect work_area_without(const Rect& work_area, const Strut& own, const Rect& others_free, int root_width,
                       int root_height);

}  // namespace quorvel::platform::linux_desktop

/*
 * Turns a badge request into a visible window and arranges for it to vanish. The monitor under the
 * anchor gives the scale, the scaled sizes drive the measuring of each line, the measured extents
 * give the rectangle, and the window is shown with a fresh timer.
 */
#include "badge/badge_presenter.h"

#include "badge/badge_layout.h"
#include "badge/badge_text.h"

namespace quorvel::badge {

// The handler captures the window, not the presenter, so it depends only on the window's lifetime.
BadgePresenter::BadgePresenter(platform::BadgeWindow& window, platform::Monitors& monitors)
    : window_(window), monitors_(monitors) {
  // The timer's end hides the badge; the next badge starts it again.
  window_.set_timer_handler([&window] {
    window.kill_timer();
    window.hide();
  });
}

void BadgePresenter::show(const BadgeRequest& request) {
  if (!window_.ensure_created(kOpacity)) return;

  const platform::Point origin =
      request.anchor ? platform::Point{request.anchor->left, request.anchor->top}
                     : platform::Point{0, 0};
  const platform::MonitorInfo monitor = monitors_.nearest_to_point(origin);
  const BadgeMetrics metrics = metrics_for_scale(scale_for_dpi(monitor.dpi));

  platform::BadgeContent content;
  content.fill = tone_fill(request.tone);
  content.font_height = metrics.font_height;
  content.padding_x = metrics.padding_x;
  content.padding_top = metrics.padding_y;
  content.line_gap = metrics.line_gap;

  // Even an empty text gives one line, so the extents are never empty.
  const std::vector<std::string> lines = split_lines(request.text);
  std::vector<platform::TextExtent> extents;
  extents.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const platform::FontWeight weight = line_weight(i, lines.size());
    extents.push_back(window_.measure_line(lines[i], metrics.wrap_width, metrics.font_height, weight));
    content.lines.push_back(platform::BadgeLine{lines[i], weight});
  }

  const platform::Rect bounds = place_badge(extents, metrics, request.anchor, monitor.work_area);
  window_.show(bounds, metrics.corner, content);
  // The earlier badge's timer must not cut this one short: an error shown 1000 ms after a success
  // gets its own 4000 ms, not the 1500 left.
  window_.kill_timer();
  window_.restart_timer(display_time_ms(request.tone));
}

}  // namespace quorvel::badge

/*
 * Chooses between inspecting what is in front and answering from memory, by comparing the process
 * in front with the program's own. A remembered target that is neither a field nor an opaque
 * surface is returned unchanged; one that is must still have a live window. Refocusing then polls
 * until that window is in front and inspects it again.
 */
#include "insert/target_resolution.h"

namespace quorvel::insert {
namespace {

bool in_front(platform::Desktop& desktop, platform::WindowHandle root) {
  const auto top = foreground_top_level(desktop);
  return top && top->root == root;
}

TargetInfo inspect_into(ResolutionContext context, std::optional<Inspection>& current) {
  current = inspect(context.desktop, context.automation);
  return current->target;
}

}  // namespace

TargetInfo resolve_target(ResolutionContext context, const std::optional<TargetInfo>& latest,
                          bool refocus, std::optional<Inspection>& current) {
  const auto top = foreground_top_level(context.desktop);
  if (!top) return empty_target(TargetClass::NoField);
  if (top->process != context.desktop.current_process_id()) return inspect_into(context, current);

  // The panel is in front: the user clicked into it after leaving a field elsewhere.
  if (!latest) return empty_target(TargetClass::NoField);
  if (latest->target_class != TargetClass::Field && latest->target_class != TargetClass::Opaque) {
    return *latest;
  }
  if (latest->hwnd == 0 || !context.desktop.is_window(latest->hwnd)) {
    return empty_target(TargetClass::Stale);
  }
  if (!refocus) return *latest;

  context.desktop.set_foreground_window(latest->hwnd);
  const std::uint64_t start = context.clock.now_ms();
  for (;;) {
    if (in_front(context.desktop, latest->hwnd)) {
      context.clock.sleep_ms(kRefocusSettleMs);
      const TargetInfo fresh = inspect_into(context, current);
      // Keys built by field_key include the element, so coming back to the same window with
      // another field focused gives Stale.
      return fresh.key == latest->key ? fresh : empty_target(TargetClass::Stale);
    }
    // Tested after the window check, so a window that is already in front succeeds without
    // polling.
    if (context.clock.now_ms() - start >= kRefocusLimitMs) return empty_target(TargetClass::Stale);
    context.clock.sleep_ms(kRefocusPollMs);
  }
}

}  // namespace quorvel::insert

/*
 * Turns the page's placement commands into calls on PanelPlacement. A dock mode is parsed, then
 * saved, then applied through the UI thread's queue, so a bad name or a failed save leaves the
 * panel where it is. The queued work keeps a bare pointer, so the placement must outlive it.
 */
#include "dock/dock_commands.h"

#include <string>

namespace quorvel::dock {

Status set_dock(std::string_view mode, const SaveDock& save, PanelPlacement* placement) {
  const auto parsed = dock_mode_from_name(mode);
  if (!parsed) return fail(kDockModeRule);
  if (Status saved = save(*parsed); !saved) return saved;
  if (placement == nullptr) return Status::success();
  const DockMode next = *parsed;
  // The mode is already saved here, so an error means only that the move could not be queued. The
  // mode is captured by value because the work runs after this function has returned.
  return placement->panel().post_to_ui_thread([placement, next] { placement->apply_mode(next); });
}

Status set_panel_activatable(bool activatable, PanelPlacement* placement) {
  if (placement == nullptr) return Status::success();
  return placement->panel().post_to_ui_thread(
      [placement, activatable] { placement->set_activatable(activatable); });
}

void add_dock_commands(bridge::Registry& registry, PanelPlacement* placement, SaveDock save) {
  auto answer = [](const Status& status) -> bridge::Answer {
    if (!status) return fail(status.error());
    return Json(nullptr);
  };
  registry.add("set_dock", bridge::RunsOn::UiThread, {bridge::string_arg("mode")},
               [placement, save = std::move(save), answer](const Json& args) {
                 return answer(set_dock(args.at("mode").get<std::string>(), save, placement));
               });
  registry.add("set_panel_activatable", bridge::RunsOn::UiThread,
               {bridge::bool_arg("activatable")}, [placement, answer](const Json& args) {
                 return answer(set_panel_activatable(args.at("activatable").get<bool>(), placement));
               });
  // Answers null even when there is no panel to show.
  registry.add("show_panel", bridge::RunsOn::UiThread, {}, [placement](const Json&) -> bridge::Answer {
    if (placement != nullptr) placement->show_panel();
    return Json(nullptr);
  });
}

}  // namespace quorvel::dock

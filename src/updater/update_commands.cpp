#include "updater/update_commands.h"

namespace quorvel::updater {

void register_update_commands(bridge::Registry& registry, Updater& updater) {
  // Waits on the network: never on the UI thread.
  registry.add("check_for_update", bridge::RunsOn::Async, {}, [&updater](const Json&) -> bridge::Answer {
    return update_status_json(updater.check(false));
  });

  // Answers false when nothing is pending; otherwise the program restarts and no answer
  // arrives (a desktop whose restart returns, the fake one, answers true). Unpacking the
  // release takes its time: never on the UI thread.
  registry.add("restart_to_update", bridge::RunsOn::Async, {}, [&updater](const Json&) -> bridge::Answer {
    return Json(updater.restart_to_update());
  });
}

}  // namespace quorvel::updater

/*
 * Carries out the stored autostart choice once, then saves what came of it.
 */
#include "app/first_run.h"

#include "common/trace.h"

namespace quorvel::app {

void first_run_registration(settings::SettingsStore& store, platform::System& system) {
  const settings::Settings stored = store.snapshot();
  if (stored.autostart_initialized) return;
  bool registered = false;
  if (stored.autostart) {
    const Status enabled = system.autostart_enable();
    registered = enabled.ok();
    if (!enabled) trace("start-up registration failed: " + enabled.error());
  }
  const Status saved = store.change([&](settings::Settings& s) {
    // If autostart was on but enabling failed, this saves false with the flag true, so later
    // starts return early instead of retrying.
    s.autostart = registered;
    s.autostart_initialized = true;
  });
  if (!saved) trace("saving the start-up registration failed: " + saved.error());
}

}  // namespace quorvel::app

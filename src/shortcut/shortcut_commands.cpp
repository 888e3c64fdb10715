/*
 * Connects the three bridge commands to the settings store and the shortcut service. A change is
 * saved first and then posted to the thread; the answer is the status read back once it shows the
 * new value or the wait runs out. A failed save returns before anything is posted, so the thread
 * never works with a value that was not saved.
 */
#include "shortcut/shortcut_commands.h"

#include "settings/settings_changes.h"

namespace quorvel::shortcut {
namespace {

constexpr const char* kNoSettings = "the settings are not available on this desktop";

}  // namespace

HotkeyStatus current_status(const settings::SettingsStore& store, const ShortcutService* service) {
  if (service != nullptr) return service->status();
  const settings::Settings saved = store.snapshot();
  // The stored text goes through startup_shortcut, so text that no longer parses shows as the
  // default shortcut.
  return HotkeyStatus{startup_shortcut(saved.hotkey).text, false, false, saved.allowlist};
}

Result<HotkeyStatus> set_hotkey(settings::SettingsStore& store, ShortcutService* service,
                                std::string_view combo) {
  auto saved = settings::save_hotkey(store, combo);
  if (!saved) return fail(saved.error());
  if (service == nullptr) return current_status(store, service);
  // Copied before the move below, because the wait compares the published combo with it.
  const std::string text = saved->text;
  service->post(SetShortcut{std::move(saved.value())});
  return service->wait_for_status(text, store.snapshot().allowlist);
}

Result<HotkeyStatus> set_allowlist(settings::SettingsStore& store, ShortcutService* service,
                                   const std::vector<std::string>& executables) {
  auto saved = settings::save_allowlist(store, executables);
  if (!saved) return fail(saved.error());
  if (service == nullptr) return current_status(store, service);
  // The wait needs the list as saved, not as passed in, because the published list must match it
  // entry by entry and in order.
  const std::vector<std::string> programs = saved.value();
  service->post(SetAllowlist{std::move(saved.value())});
  return service->wait_for_status(store.snapshot().hotkey, programs);
}

void register_shortcut_commands(bridge::Registry& registry, settings::SettingsStore* store,
                                ShortcutService* service) {
  using bridge::Answer;
  using bridge::RunsOn;
  // The handlers keep the raw pointers, so the store and the service must stay alive as long as a
  // handler can run.
  registry.add("hotkey_status", RunsOn::UiThread, {}, [store, service](const Json&) -> Answer {
    if (!store) return to_json(HotkeyStatus{});
    return to_json(current_status(*store, service));
  });
  registry.add("set_hotkey", RunsOn::UiThread, {bridge::string_arg("combo")},
               [store, service](const Json& args) -> Answer {
                 if (!store) return fail(kNoSettings);
                 // With a running service this can hold the UI thread for about half a second
                 // while the status is awaited.
                 auto status = set_hotkey(*store, service, args.at("combo").get<std::string>());
                 if (!status) return fail(status.error());
                 return to_json(*status);
               });
  registry.add("set_allowlist", RunsOn::UiThread, {bridge::string_array_arg("executables")},
               [store, service](const Json& args) -> Answer {
                 if (!store) return fail(kNoSettings);
                 auto status = set_allowlist(*store, service, args.at("executables").get<std::vector<std::string>>());
                 if (!status) return fail(status.error());
                 return to_json(*status);
               });
}

}  // namespace quorvel::shortcut

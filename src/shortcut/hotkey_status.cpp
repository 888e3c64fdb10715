/*
 * Turns a status into JSON field by field, so a field added to HotkeyStatus needs a line here too.
 */
#include "shortcut/hotkey_status.h"

namespace quorvel::shortcut {

Json to_json(const HotkeyStatus& status) {
  Json json = Json::object();
  json["combo"] = status.combo;
  json["active"] = status.active;
  json["conflict"] = status.conflict;
  json["allowlist"] = status.allowlist;
  return json;
}

}  // namespace quorvel::shortcut

/*
 * Turns an update status into the JSON that the page receives, using fixed lower-case state names.
 */
#include "updater/update_status.h"

namespace quorvel::updater {

const char* update_state_name(UpdateState state) {
  switch (state) {
    case UpdateState::None: return "none";
    case UpdateState::Managed: return "managed";
    case UpdateState::Checking: return "checking";
    case UpdateState::Downloading: return "downloading";
    case UpdateState::Ready: return "ready";
    case UpdateState::Error: return "error";
  }
  return "error";
}

Json update_status_json(const UpdateStatus& status) {
  Json json = Json::object();
  json["state"] = update_state_name(status.state);
  // A version set with any other state is dropped here: Ready with 1.2.0 gives
  // {"state":"ready","version":"1.2.0"}, while Error with the same version gives
  // {"state":"error"}.
  const bool carries_version = status.state == UpdateState::Downloading || status.state == UpdateState::Ready;
  if (carries_version && status.version) json["version"] = *status.version;
  return json;
}

}  // namespace quorvel::updater

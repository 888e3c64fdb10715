#pragma once
// UpdateStatus: the result of a check and the payload of `update-status`.

#include <optional>
#include <string>

#include "bridge/json.h"

namespace quorvel::updater {

enum class UpdateState { None, Managed, Checking, Downloading, Ready, Error };

struct UpdateStatus {
  UpdateState state = UpdateState::None;
  // The offered release's version; only with Downloading and Ready.
  std::optional<std::string> version;

  bool operator==(const UpdateStatus&) const = default;
};

const char* update_state_name(UpdateState state);

// {"state":…} or {"state":…,"version":…}; the version only where it belongs.
Json update_status_json(const UpdateStatus& status);

inline constexpr const char* kUpdateStatusEvent = "update-status";

}  // namespace quorvel::updater

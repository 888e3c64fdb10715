#pragma once
// The shared state created at start-up and handed to every command handler: the context
// the page never sends. Each subsystem adds its own member here.

#include "bridge/events.h"
#include "platform/api/platform.h"

namespace quorvel::app {

struct Services {
  platform::Platform& platform;
  bridge::EventSink& events;
};

}  // namespace quorvel::app

/*
 * Builds the services, then the commands over them, and ends the calls before the services.
 */
#include "app/program.h"

#include "app/command_table.h"
#include "app/services.h"

namespace quorvel::app {

Program::Program(platform::Platform& platform, bridge::EventSink& events)
    : services_(start_services(platform, events)) {
  register_commands(registry_, *services_);
}

// services_ is destroyed before runtime_, so the calls must end here first.
Program::~Program() { runtime_.shutdown(); }

void Program::finish() {
  finish_calls();
  shutdown_services(*services_);
}

}  // namespace quorvel::app

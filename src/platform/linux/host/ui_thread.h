#pragma once
// Running work on the GTK main thread from any thread.

#include <functional>

namespace quorvel::platform::linux_desktop {

// Queues the task for the main loop's next idle turn. Tasks run in the order queued.
void run_on_ui_thread(std::function<void()> task);

}  // namespace quorvel::platform::linux_desktop

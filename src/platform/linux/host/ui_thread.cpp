/*
 * Moves each task to the heap and hands it to a one-shot GLib idle source, whose destroy callback
 * deletes it after the run.
 */
#include "platform/linux/host/ui_thread.h"

#include <glib.h>

namespace quorvel::platform::linux_desktop {

void run_on_ui_thread(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quorvel::platform::linux_desktop

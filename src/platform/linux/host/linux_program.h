#pragma once
// The quorvel program on an X11 desktop: one instance per user session (the session bus
// holds the application identifier), the panel window with the page, the tray icon, and
// the event loop until the user quits.

namespace quorvel::platform::linux_desktop {

inline constexpr char kApplicationId[] = "app.quorvel.Panel";

// Runs the program; answers the process's exit code. A start that fails prints
// "quorvel failed to start: <reason>" on standard error and answers 1 with no window left.
int run_program(int argc, char** argv);

}  // namespace quorvel::platform::linux_desktop

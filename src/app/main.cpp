// quorvel: the panel, the tray icon and the insert shortcut. Built for the Linux desktop;
// the Windows program has its own host.
#include "platform/linux/host/linux_program.h"

int main(int argc, char** argv) { return quorvel::platform::linux_desktop::run_program(argc, argv); }

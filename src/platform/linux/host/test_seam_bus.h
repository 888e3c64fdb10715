#pragma once
// The test seam's object on the session bus, in test and dev builds (never compiled into a
// prod build): a test driver's way into the running program.
//   Send(s message) → s reply     a page message handed to the page; answers the page's reply
//   Evaluate(s script) → s json   runs a script in the page, answers its value as JSON
//   Events() → s json             every event emitted so far, as [[name, payload], …]
//   FirstRequest() → s json       steady-clock milliseconds when the page's first command
//                                 arrived (null before), comparable across processes
// Send, Events and FirstRequest are the program's (platform::TestSeamHandlers); Evaluate is
// the web view's. UI thread only.

#include <gio/gio.h>

#include "platform/api/host.h"
#include "platform/linux/host/panel_web_view.h"

namespace quorvel::platform::linux_desktop {

inline constexpr char kTestSeamPath[] = "/app/quorvel/Panel/TestSeam";
inline constexpr char kTestSeamInterface[] = "app.quorvel.TestSeam";

class TestSeamBus {
 public:
  // Exports the object on `bus`.
  TestSeamBus(GDBusConnection* bus, PanelWebView& web_view, TestSeamHandlers handlers);
  ~TestSeamBus();
  TestSeamBus(const TestSeamBus&) = delete;
  TestSeamBus& operator=(const TestSeamBus&) = delete;

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  GDBusConnection* bus_;
  PanelWebView& web_view_;
  TestSeamHandlers handlers_;
  guint registration_ = 0;
};

}  // namespace quorvel::platform::linux_desktop

#pragma once
// The test seam of test and dev builds (never compiled into a prod build): an object on the
// session bus through which a test driver talks to the running program.
//   Send(s message) → s reply     hands a page message to the page's dispatcher through the
//                                 test-command event and answers what test_result brings back
//   Evaluate(s script) → s json   runs a script in the page, answers its value as JSON
//   Events() → s json             every event emitted so far, as [[name, payload], …]
//   FirstRequest() → s json       steady-clock milliseconds when the page's first command
//                                 arrived (null before), comparable across processes

#include <gio/gio.h>

#include <map>
#include <mutex>
#include <string>

#include "app/services.h"
#include "bridge/registry.h"
#include "bridge/json.h"
#include "platform/linux/host/page_channel.h"
#include "platform/linux/host/panel_web_view.h"

namespace quorvel::platform::linux_desktop {

inline constexpr char kTestSeamPath[] = "/app/quorvel/Panel/TestSeam";
inline constexpr char kTestSeamInterface[] = "app.quorvel.TestSeam";

class TestSeam {
 public:
  // UI thread. Opens the seam and replaces the closed test_result of the registry with
  // the one that brings the page's replies back; call after the commands are registered.
  TestSeam(GDBusConnection* bus, PanelWebView& web_view, PageChannel& channel, app::Services& services,
           bridge::Registry& registry);
  ~TestSeam();
  TestSeam(const TestSeam&) = delete;
  TestSeam& operator=(const TestSeam&) = delete;

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  void deliver_result(const std::string& id, const Json& result);

  GDBusConnection* bus_;
  PanelWebView& web_view_;
  PageChannel& channel_;
  app::Services& services_;
  guint registration_ = 0;
  std::mutex mutex_;
  Json events_ = Json::array();
  std::map<std::string, GDBusMethodInvocation*> waiting_;
  unsigned next_id_ = 1;
};

}  // namespace quorvel::platform::linux_desktop

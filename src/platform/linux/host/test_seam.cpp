/*
 * Lets a test driver on the session bus send commands to the page, run scripts in it and read the
 * events emitted so far. A Send is parked in waiting_ under a fresh id and emitted as a
 * test-command event; the page's test_result command brings that id back, and deliver_result
 * completes the parked call. Evaluate goes straight to the web view instead. The event log is
 * guarded by mutex_, while waiting_ and next_id_ have no lock and must be touched on the UI thread
 * only.
 */
#include "platform/linux/host/test_seam.h"

#include <cstring>

#include "platform/linux/host/ui_thread.h"

namespace quorvel::platform::linux_desktop {
namespace {

constexpr char kIntrospection[] = R"xml(<node>
  <interface name="app.quorvel.TestSeam">
    <method name="Send"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
    <method name="Evaluate"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
    <method name="Events"><arg type="s" direction="out"/></method>
    <method name="FirstRequest"><arg type="s" direction="out"/></method>
  </interface>
</node>)xml";

// Compact JSON. Invalid UTF-8 is replaced instead of throwing, which also keeps the text valid as
// a D-Bus string.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

TestSeam::TestSeam(GDBusConnection* bus, PanelWebView& web_view, PageChannel& channel, app::Services& services,
                   bridge::Registry& registry)
    : bus_(bus), web_view_(web_view), channel_(channel), services_(services) {
  channel_.set_event_observer([this](const std::string& name, const Json& payload) {
    std::lock_guard lock(mutex_);
    events_.push_back(Json::array({name, payload}));
  });
  // test_result runs on the UI thread, like the bus's method calls.
  registry.add("test_result", bridge::RunsOn::UiThread, {bridge::string_arg("id"), bridge::any_arg("result")},
               [this](const Json& args) -> bridge::Answer {
                 deliver_result(args["id"].get<std::string>(), args["result"]);
                 return Json(nullptr);
               });
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
  // Without a bus nothing is exported, yet the observer and the command above are still installed.
  if (bus_) {
    registration_ = g_dbus_connection_register_object(
        bus_, kTestSeamPath, g_dbus_node_info_lookup_interface(info, kTestSeamInterface), &vtable, this, nullptr,
        nullptr);
  }
}

// The observer and the bus object go first, so no event or call arrives during teardown. Parked
// Sends are then answered with an error, or their callers would wait until their own timeout.
TestSeam::~TestSeam() {
  channel_.set_event_observer(nullptr);
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
  for (auto& [id, invocation] : waiting_) {
    g_dbus_method_invocation_return_dbus_error(invocation, "app.quorvel.TestSeam.Closed", "the program is ending");
  }
}

// An id that is unknown or already answered is ignored. The entry is erased before the reply,
// which consumes the invocation, so a repeated result cannot answer it twice.
void TestSeam::deliver_result(const std::string& id, const Json& result) {
  const auto found = waiting_.find(id);
  if (found == waiting_.end()) return;
  GDBusMethodInvocation* invocation = found->second;
  waiting_.erase(found);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", dump(result).c_str()));
}

void TestSeam::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* seam = static_cast<TestSeam*>(self);
  if (std::strcmp(method, "Events") == 0) {
    std::string text;
    {
      // The lock covers only the dump; the reply is sent without it.
      std::lock_guard lock(seam->mutex_);
      text = dump(seam->events_);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", text.c_str()));
    return;
  }
  if (std::strcmp(method, "FirstRequest") == 0) {
    const auto at = seam->channel_.first_request_at();
    const Json when = at ? Json(std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch()).count())
                         : Json(nullptr);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", dump(when).c_str()));
    return;
  }
  const gchar* argument = nullptr;
  // Send and Evaluate both take one string. The methods without arguments have returned by now, as
  // this format would not fit them.
  g_variant_get(parameters, "(&s)", &argument);
  if (std::strcmp(method, "Send") == 0) {
    Json command = Json::parse(argument, nullptr, false);
    if (command.is_discarded()) {
      g_dbus_method_invocation_return_dbus_error(invocation, "app.quorvel.TestSeam.BadMessage",
                                                 "the message is not JSON");
      return;
    }
    const std::string id = "seam-" + std::to_string(seam->next_id_++);
    // Stored before the emit, so a result that comes back during the emit already finds its call.
    seam->waiting_[id] = invocation;
    seam->services_.events.emit("test-command", Json{{"id", id}, {"command", std::move(command)}});
    return;
  }
  // Evaluate: the script is an async function body; its value comes back as JSON text.
  const std::string body = std::string("return (async () => {") + argument +
                           "})().then((value) => JSON.stringify(value === undefined ? null : value));";
  // The script "return 1 + 1;" answers 2, and one that returns nothing answers null. The callback
  // gets only the invocation, not the seam, so it does not depend on the seam's lifetime.
  webkit_web_view_call_async_javascript_function(
      seam->web_view_.view(), body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<GDBusMethodInvocation*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          g_dbus_method_invocation_return_dbus_error(call, "app.quorvel.TestSeam.ScriptFailed",
                                                     error ? error->message : "the script failed");
          if (error) g_error_free(error);
          return;
        }
        gchar* text = jsc_value_to_string(value);
        g_dbus_method_invocation_return_value(call, g_variant_new("(s)", text ? text : "null"));
        g_free(text);
        g_object_unref(value);
      },
      invocation);
}

}  // namespace quorvel::platform::linux_desktop

/*
 * Exports the test object on the session bus and turns its method calls into calls on the
 * program's handlers or on the web view. Events and FirstRequest are answered at once with the
 * handler's text. Send and Evaluate finish later: the invocation travels with the callback and is
 * completed there, so this class keeps no list of open calls.
 */
#include "platform/linux/host/test_seam_bus.h"

#include <cstring>
#include <string>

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

// The reply consumes the invocation, so it must not be used afterwards.
void return_text(GDBusMethodInvocation* invocation, const std::string& text) {
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", text.c_str()));
}

}  // namespace

TestSeamBus::TestSeamBus(GDBusConnection* bus, PanelWebView& web_view, TestSeamHandlers handlers)
    : bus_(bus), web_view_(web_view), handlers_(std::move(handlers)) {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
  // With no bus, or when the export fails, registration_ stays 0 and the destructor has nothing to
  // withdraw.
  if (bus_) {
    registration_ = g_dbus_connection_register_object(
        bus_, kTestSeamPath, g_dbus_node_info_lookup_interface(info, kTestSeamInterface), &vtable, this, nullptr,
        nullptr);
  }
}

// Stops new calls only. An open Send is still owed its answer by the program, whose callback holds
// the invocation and not this object.
TestSeamBus::~TestSeamBus() {
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
}

void TestSeamBus::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* seam = static_cast<TestSeamBus*>(self);
  if (std::strcmp(method, "Events") == 0) {
    return_text(invocation, seam->handlers_.events());
    return;
  }
  if (std::strcmp(method, "FirstRequest") == 0) {
    return_text(invocation, seam->handlers_.first_request());
    return;
  }
  const gchar* argument = nullptr;
  // The string is borrowed from the parameters, so it is valid only as long as they are.
  g_variant_get(parameters, "(&s)", &argument);
  if (std::strcmp(method, "Send") == 0) {
    // The program answers once, now or when the page replies; the invocation waits until then.
    const Status sent = seam->handlers_.send(argument, [invocation](Result<std::string> answer) {
      if (answer) {
        return_text(invocation, *answer);
      } else {
        g_dbus_method_invocation_return_dbus_error(invocation, "app.quorvel.TestSeam.Closed", answer.error().c_str());
      }
    });
    // A refused message is answered here, so a handler that returns a failure must not also call
    // the callback: a second reply would use an invocation already given up.
    if (!sent) {
      g_dbus_method_invocation_return_dbus_error(invocation, "app.quorvel.TestSeam.BadMessage", sent.error().c_str());
    }
    return;
  }
  // Evaluate: the script is an async function body; its value comes back as JSON text.
  const std::string body = std::string("return (async () => {") + argument +
                           "})().then((value) => JSON.stringify(value === undefined ? null : value));";
  // The text "return [1, 2];" answers [1,2]. The callback's only state is the invocation, passed
  // as its user data.
  webkit_web_view_call_async_javascript_function(
      seam->web_view_.view(), body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<GDBusMethodInvocation*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A null value means the script threw, its promise was rejected or the call itself failed;
        // the error text goes to the driver.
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

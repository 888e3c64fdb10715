/*
 * Plays the desktop's tray watcher on the session bus and notes which service names register with
 * it. The constructor opens a private connection, exports the object, asks for the bus name,
 * starts a main loop on its own thread and then polls for the name to be owned. From then on
 * GLib's callbacks run on that thread while the test reads the list from another, so one mutex
 * guards both the list and the ownership flag. The destructor stops and joins the thread before it
 * takes anything on the bus apart.
 */
#include "program/fake_tray_host.h"

#include <chrono>
#include <cstring>

#include "program/running_program.h"

namespace quorvel::testing {
namespace {

// GDBus answers calls to methods not declared here with an error by itself, so on_call sees just
// these two.
constexpr char kIntrospection[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

}  // namespace

FakeTrayHost::FakeTrayHost() {
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // A connection of its own, dispatched on this host's thread.
  g_main_context_push_thread_default(context_);
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // g_bus_get_sync would hand out a connection shared by the whole process; this one can be closed
  // in the destructor without touching other users.
  bus_ = g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{on_call, on_property, nullptr, {}};
  if (bus_) {
    // Exported before the name is requested, so whoever finds the name on the bus also finds the
    // object behind it.
    registration_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", info->interfaces[0], &vtable,
                                                      this, nullptr, nullptr);
    owner_ = g_bus_own_name_on_connection(
        bus_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) {
          auto* host = static_cast<FakeTrayHost*>(self);
          std::lock_guard lock(host->mutex_);
          host->owned_ = true;
        },
        nullptr, this, nullptr);
  }
  g_main_context_pop_thread_default(context_);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  eventually([this] {
    std::lock_guard lock(mutex_);
    return owned_;
  });
}

FakeTrayHost::~FakeTrayHost() {
  g_main_loop_quit(loop_);
  thread_.join();
  if (owner_) g_bus_unown_name(owner_);
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
  if (bus_) {
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

std::vector<std::string> FakeTrayHost::registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

void FakeTrayHost::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* host = static_cast<FakeTrayHost*>(self);
  if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    std::lock_guard lock(host->mutex_);
    host->registrations_.emplace_back(service ? service : "");
  }
  // A null value sends an empty reply, which fits both methods since neither declares an output.
  // RegisterStatusNotifierHost is answered too, but not recorded.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* FakeTrayHost::on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError**, gpointer) {
  if (std::strcmp(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (std::strcmp(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  // RegisteredStatusNotifierItems is reported empty whatever was recorded; tests read
  // registrations() instead.
  return g_variant_new_strv(nullptr, 0);
}

}  // namespace quorvel::testing

/*
 * Shows an icon with a menu in the desktop's tray by serving two D-Bus objects and answering what
 * a tray host asks of them. create exports both objects, claims a bus name and then watches for
 * the tray watcher; whenever that appears, the name is sent to it. From then on the host drives:
 * it reads properties, fetches the menu and sends clicks, and the static callbacks recover the
 * tray from their user-data pointer. Menu, icon and handlers are set at construction and only read
 * later, so no change signals are emitted.
 */
#include "platform/linux/host/sni_tray.h"

#include <unistd.h>

#include <cstring>

#include "common/trace.h"

namespace quorvel::platform::linux_desktop {
namespace {

// The first two must match interface names in the XML below, or the lookups in create find
// nothing.
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";

// GDBus checks incoming calls against these signatures before the callbacks run, and the format
// strings in on_menu_call rely on that. Change a signature and its g_variant_get or g_variant_new
// together.
constexpr char kIntrospection[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewStatus"><arg type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="as" direction="in"/>
      <arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" direction="in"/><arg type="as" direction="in"/><arg type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="u" direction="in"/>
    </method>
    <method name="EventGroup"><arg type="a(isvu)" direction="in"/><arg type="ai" direction="out"/></method>
    <method name="AboutToShow"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
    <method name="AboutToShowGroup">
      <arg type="ai" direction="in"/><arg type="ai" direction="out"/><arg type="ai" direction="out"/>
    </method>
    <signal name="LayoutUpdated"><arg type="u"/><arg type="i"/></signal>
    <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})"/><arg type="a(ias)"/></signal>
  </interface>
</node>)xml";

GDBusNodeInfo* introspection() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

// Menu item ids on the bus: 0 is the root, entry i of the menu is i + 1.
int index_of(gint32 id, std::size_t count) {
  // The lower bound is tested first, so a negative id never reaches the unsigned cast. With three
  // entries, id 1 gives 0 and id 3 gives 2, while 0 (the root), 4 and -1 all give -1.
  return id >= 1 && static_cast<std::size_t>(id) <= count ? id - 1 : -1;
}

}  // namespace

Result<std::unique_ptr<SniTray>> SniTray::create(GDBusConnection* bus, std::vector<TrayMenuItem> menu,
                                                 TrayHandlers handlers, std::vector<unsigned char> icon_argb,
                                                 int icon_size) {
  if (bus == nullptr) return fail("there is no session bus for the tray icon");
  std::unique_ptr<SniTray> tray(
      new SniTray(bus, std::move(menu), std::move(handlers), std::move(icon_argb), icon_size));
  GError* error = nullptr;
  static const GDBusInterfaceVTable item_vtable{on_item_call, on_item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable{on_menu_call, on_menu_property, nullptr, {}};
  tray->item_registration_ = g_dbus_connection_register_object(
      bus, kTrayItemPath, g_dbus_node_info_lookup_interface(introspection(), kItemInterface), &item_vtable,
      tray.get(), nullptr, &error);
  // The menu is tried only once the item is exported, so error is still null when it is passed
  // again, as GLib requires.
  if (tray->item_registration_ != 0) {
    tray->menu_registration_ = g_dbus_connection_register_object(
        bus, kTrayMenuPath, g_dbus_node_info_lookup_interface(introspection(), kMenuInterface), &menu_vtable,
        tray.get(), nullptr, &error);
  }
  if (error != nullptr) {
    std::string message = error->message;
    g_error_free(error);
    return fail(message);
  }
  // The name is claimed after both objects are exported, so a host that finds the name also finds
  // the objects behind it.
  tray->name_owner_ = g_bus_own_name_on_connection(bus, tray->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                                   nullptr, nullptr, nullptr, nullptr);
  // Registers now if a tray host runs, and again whenever one starts.
  tray->watcher_watch_ = g_bus_watch_name_on_connection(bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                        on_watcher_appeared, nullptr, tray.get(), nullptr);
  return tray;
}

// Takes its own reference on the bus, which the destructor drops. Process 4321 gets the name
// org.kde.StatusNotifierItem-4321-1.
SniTray::SniTray(GDBusConnection* bus, std::vector<TrayMenuItem> menu, TrayHandlers handlers,
                 std::vector<unsigned char> icon_argb, int icon_size)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      menu_(std::move(menu)),
      handlers_(std::move(handlers)),
      icon_argb_(std::move(icon_argb)),
      icon_size_(icon_size),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1") {}

// Undoes create in reverse: the watch goes first, so a watcher starting now cannot trigger a
// registration of an item being taken down. An id of zero means that step was not reached or
// failed. The flush waits until queued messages are written, before the connection reference is
// given up.
SniTray::~SniTray() {
  if (watcher_watch_) g_bus_unwatch_name(watcher_watch_);
  if (name_owner_) g_bus_unown_name(name_owner_);
  if (menu_registration_) g_dbus_connection_unregister_object(bus_, menu_registration_);
  if (item_registration_) g_dbus_connection_unregister_object(bus_, item_registration_);
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

void SniTray::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  static_cast<SniTray*>(self)->register_with_watcher();
}

// The call is asynchronous, so the UI thread does not wait for the watcher. The reply callback
// gets no tray pointer and may therefore run after the tray is gone. A refusal is only traced; the
// next attempt comes when the watcher appears again.
void SniTray::register_with_watcher() {
  g_dbus_connection_call(
      bus_, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) g_variant_unref(reply);
        if (error) {
          trace(std::string("the tray host refused the icon: ") + error->message);
          g_error_free(error);
        }
      },
      nullptr);
}

void SniTray::on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  // Every declared method gets this empty reply, even those without an effect here. It goes out
  // before the handler runs, so the host does not wait for the handler's work.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Only the primary activation means something; the menu comes through dbusmenu.
  if (std::strcmp(method, "Activate") == 0 && tray->handlers_.on_activate) {
    // Copied to the stack because the handler may destroy the tray, and the member with it, while
    // still running.
    const auto handler = tray->handlers_.on_activate;
    handler();
  }
}

// Returns a floating reference, which GDBus takes over. GDBus turns away names the XML does not
// declare, so a property added there needs a branch here.
GVariant* SniTray::on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError**, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  const std::string name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id" || name == "Title") return g_variant_new_string("quorvel");
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "IconName") return g_variant_new_string("");
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kTrayMenuPath);
  if (name == "ToolTip") {
    // No tooltip: an empty title and text.
    return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0), "", "");
  }
  if (name == "IconPixmap") {
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    if (!tray->icon_argb_.empty()) {
      // The pixels are copied into the variant. The icon is square, its size serving as width and
      // height, so a 64-pixel icon in ARGB32 has 64 * 64 * 4 = 16384 bytes.
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, tray->icon_argb_.data(),
                                                  tray->icon_argb_.size(), 1);
      g_variant_builder_add(&pixmaps, "(ii@ay)", tray->icon_size_, tray->icon_size_, bytes);
    }
    return g_variant_builder_end(&pixmaps);
  }
  return nullptr;
}

// Builds one entry as (id, properties, children). The index must be in range: layout counts
// through the menu, the other callers go through index_of. The result is floating, so a caller
// must hand it on or sink it.
GVariant* SniTray::menu_item(int index) const {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  const TrayMenuItem& item = menu_[static_cast<std::size_t>(index)];
  if (item.id.empty()) {
    g_variant_builder_add(&properties, "{sv}", "type", g_variant_new_string("separator"));
  } else {
    g_variant_builder_add(&properties, "{sv}", "label", g_variant_new_string(item.text.c_str()));
    g_variant_builder_add(&properties, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&properties, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_new("(i@a{sv}@av)", index + 1, g_variant_builder_end(&properties),
                       g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0));
}

// Wraps the entries as children of the root, id 0. Two entries give children 1 and 2; an empty
// menu gives a root without children.
GVariant* SniTray::layout() const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  for (std::size_t i = 0; i < menu_.size(); ++i) {
    g_variant_builder_add(&children, "v", menu_item(static_cast<int>(i)));
  }
  GVariantBuilder root;
  g_variant_builder_init(&root, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&root, "{sv}", "children-display", g_variant_new_string("submenu"));
  return g_variant_new("(i@a{sv}@av)", 0, g_variant_builder_end(&root), g_variant_builder_end(&children));
}

// Each branch must answer the invocation exactly once and then return, since the reply also gives
// up the invocation.
void SniTray::on_menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  const std::string name = method;
  if (name == "GetLayout") {
    // The menu is flat and fixed: every request gets the whole of it, revision 1.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@(ia{sv}av))", 1u, tray->layout()));
    return;
  }
  if (name == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    // The null skips the list of wanted property names, so each entry comes back with its full
    // set.
    g_variant_get(parameters, "(ai@as)", &ids, nullptr);
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    while (ids && g_variant_iter_next(ids, "i", &id)) {
      const int index = index_of(id, tray->menu_.size());
      if (index < 0) continue;
      GVariant* item = tray->menu_item(index);
      GVariant* properties = g_variant_get_child_value(item, 1);
      g_variant_builder_add(&out, "(i@a{sv})", id, properties);
      g_variant_unref(properties);
      // Nothing has consumed the floating tuple, so it is sunk to own the reference and then
      // released.
      g_variant_unref(g_variant_ref_sink(item));
    }
    if (ids) g_variant_iter_free(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out)));
    return;
  }
  if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    const int index = index_of(id, tray->menu_.size());
    GVariant* value = nullptr;
    if (index >= 0) {
      GVariant* item = g_variant_ref_sink(tray->menu_item(index));
      GVariant* properties = g_variant_get_child_value(item, 1);
      value = g_variant_lookup_value(properties, property, nullptr);
      g_variant_unref(properties);
      g_variant_unref(item);
    }
    // An unknown id and a missing property end in the same error. A separator, for example, has a
    // type but no label.
    if (!value) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error", "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    return;
  }
  if (name == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    // The text points into the call's parameters, which may go away with the invocation once the
    // reply is sent, so it is copied first.
    const std::string event_id = event ? event : "";
    g_dbus_method_invocation_return_value(invocation, nullptr);
    const int index = index_of(id, tray->menu_.size());
    // Id 2 reports the id of menu_[1]; a separator has an empty id and is dropped below.
    if (event_id == "clicked" && index >= 0 && tray->handlers_.on_item) {
      // A copy: the handler may remove the tray, and this object with it.
      const std::string item = tray->menu_[static_cast<std::size_t>(index)].id;
      const auto handler = tray->handlers_.on_item;
      if (!item.empty()) handler(item);
    }
    return;
  }
  if (name == "EventGroup") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    return;
  }
  if (name == "AboutToShow") {
    // FALSE tells the host that its layout needs no refresh, which holds because the menu is
    // fixed.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    return;
  }
  if (name == "AboutToShowGroup") {
    GVariant* none = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
    GVariant* errors = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", none, errors));
    return;
  }
  // Reached only if a method is added to the XML without a branch here, as GDBus rejects
  // undeclared ones itself.
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
}

// Answers from constants alone, so the user data goes unused.
GVariant* SniTray::on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError**, gpointer) {
  const std::string name = property;
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

}  // namespace quorvel::platform::linux_desktop

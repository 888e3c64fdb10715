/*
 * Owns a private connection to the accessibility bus and wraps its calls in functions that report
 * failure as null or nullopt. connect finds the bus address, opens the connection and starts a
 * thread whose main loop delivers focus signals; the registry is asked for those events after the
 * subscription is in place. Queries do not pass through that loop: they block the calling thread
 * until an answer, an error or the time limit. The focus handler runs on the bus's thread and is
 * shared with callers under a mutex. The destructor stops the thread before it releases anything
 * the thread uses.
 */
#include "platform/linux/atspi_bus.h"

#include <cstdlib>
#include <future>

namespace quorvel::platform::linux_desktop {
namespace {

constexpr char kPrefix[] = "org.a11y.atspi.";
constexpr char kFocusEvent[] = "object:state-changed:focused";

int timeout_ms() { return static_cast<int>(kCallLimit.count()); }

std::string full_interface(const char* short_name) { return std::string(kPrefix) + short_name; }

Result<std::string> bus_address() {
  // A non-empty environment variable overrides the lookup; otherwise the session bus is asked
  // where the accessibility bus lives.
  if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) return std::string(address);
  GError* error = nullptr;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (session == nullptr) {
    std::string text = error ? error->message : "no session bus";
    if (error) g_error_free(error);
    return fail("cannot reach the accessibility bus: " + text);
  }
  GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_object_unref(session);
  if (reply == nullptr) {
    std::string text = error ? error->message : "no answer";
    if (error) g_error_free(error);
    return fail("cannot reach the accessibility bus: " + text);
  }
  const gchar* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  // Copied because the pointer belongs to the reply, which is released on the next line.
  std::string copy = address ? address : "";
  g_variant_unref(reply);
  if (copy.empty()) return fail("cannot reach the accessibility bus: it has no address");
  return copy;
}

}  // namespace

Result<std::unique_ptr<AtspiBus>> AtspiBus::connect() {
  auto address = bus_address();
  if (!address) return fail(address.error());
  GError* error = nullptr;
  // The message-bus flag makes GDBus perform the Hello handshake, without which a bus daemon does
  // not route calls for the connection.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection == nullptr) {
    std::string text = error ? error->message : "no connection";
    if (error) g_error_free(error);
    return fail("cannot reach the accessibility bus: " + text);
  }
  // With exit-on-close set, GDBus would end this process with SIGTERM when the bus goes away.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  // From here the object owns the connection, and its destructor cleans up whatever has been
  // filled in so far.
  std::unique_ptr<AtspiBus> bus(new AtspiBus());
  bus->connection_ = connection;
  bus->context_ = g_main_context_new();
  bus->loop_ = g_main_loop_new(bus->context_, FALSE);
  std::promise<void> subscribed;
  auto ready = subscribed.get_future();
  bus->thread_ = std::thread([raw = bus.get(), &subscribed] {
    // GDBus delivers signals to the context that is the thread default at the time of subscribing.
    // The push must therefore come before the subscription, and both must happen on this thread.
    g_main_context_push_thread_default(raw->context_);
    // The argument filter "focused" has the bus match on the first signal argument, so other state
    // changes do not reach the callback.
    raw->subscription_ = g_dbus_connection_signal_subscribe(
        raw->connection_, nullptr, "org.a11y.atspi.Event.Object", "StateChanged", nullptr, "focused",
        G_DBUS_SIGNAL_FLAGS_NONE, &AtspiBus::on_state_changed, raw, nullptr);
    subscribed.set_value();
    g_main_loop_run(raw->loop_);
    // Unsubscribing on the same thread and then draining the context lets work already queued
    // finish while the object still exists; the destructor is waiting in join meanwhile.
    g_dbus_connection_signal_unsubscribe(raw->connection_, raw->subscription_);
    while (g_main_context_iteration(raw->context_, FALSE)) {
    }
    g_main_context_pop_thread_default(raw->context_);
  });
  // Waiting here means focus events requested below cannot arrive before there is a subscription.
  // It also ensures that the thread already owns the context, which the destructor relies on.
  ready.wait();
  // Programs send focus events only once someone has asked the registry for them.
  GVariant* registered = g_dbus_connection_call_sync(
      connection, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent",
      g_variant_new("(s@ass)", kFocusEvent, g_variant_new_strv(nullptr, 0), ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr, &error);
  if (registered) {
    g_variant_unref(registered);
  } else if (error) {
    // Without focus events the search of the active window still finds the focus.
    g_clear_error(&error);
  }
  return bus;
}

AtspiBus::~AtspiBus() {
  if (thread_.joinable()) {
    // The thread owns the context, so this queues the quit call to run inside the loop instead of
    // on the calling thread. Even if the loop has not started yet, the request stays queued and is
    // handled once it runs.
    g_main_context_invoke(
        context_, [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    // Must come before the releases below: until it ends, the thread still uses the loop, the
    // context and the connection.
    thread_.join();
  }
  if (loop_) g_main_loop_unref(loop_);
  if (context_) g_main_context_unref(context_);
  if (connection_) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
}

AccessibleRef AtspiBus::desktop() { return {"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"}; }

void AtspiBus::on_state_changed(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar*,
                                GVariant* parameters, gpointer self) {
  // The number of arguments is checked because the second one is read next, and the signal comes
  // from another program.
  if (sender == nullptr || path == nullptr || g_variant_n_children(parameters) < 2) return;
  GVariant* detail = g_variant_get_child_value(parameters, 1);
  // The second argument is 1 when the state was gained and 0 when it was lost. Losses are dropped,
  // so the handler hears of new focus, not of focus leaving.
  const bool gained = g_variant_is_of_type(detail, G_VARIANT_TYPE_INT32) && g_variant_get_int32(detail) == 1;
  g_variant_unref(detail);
  if (!gained) return;
  auto* bus = static_cast<AtspiBus*>(self);
  std::function<void(const AccessibleRef&)> handler;
  {
    // The handler is copied under the lock and called after it is released, so it may call
    // set_focus_handler itself without deadlock. A call already under way can still use the
    // previous handler after a replacement, so what that handler captures must live long enough.
    std::lock_guard lock(bus->handler_mutex_);
    handler = bus->focus_handler_;
  }
  if (handler) handler(AccessibleRef{sender, path});
}

void AtspiBus::set_focus_handler(std::function<void(const AccessibleRef&)> handler) {
  std::lock_guard lock(handler_mutex_);
  focus_handler_ = std::move(handler);
}

// Takes over floating parameters whether or not the call is made. A non-null reply belongs to the
// caller, who must unref it; null covers an empty reference, a bus error, a timeout and a reply of
// another type than reply_type.
GVariant* AtspiBus::call(const AccessibleRef& object, const char* interface_name, const char* method,
                         GVariant* parameters, const char* reply_type) {
  if (object.empty()) {
    // No call will consume the floating parameters here, so they are sunk and released to avoid a
    // leak.
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  GError* error = nullptr;
  // Without auto-start, asking about a program that has exited fails instead of launching it
  // again.
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, object.bus_name.c_str(), object.path.c_str(), full_interface(interface_name).c_str(), method,
      parameters, reply_type ? G_VARIANT_TYPE(reply_type) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms(),
      nullptr, &error);
  if (error) g_error_free(error);
  return reply;
}

std::optional<std::uint64_t> AtspiBus::states(const AccessibleRef& object) {
  GVariant* reply = call(object, "Accessible", "GetState", nullptr, "(au)");
  if (reply == nullptr) return std::nullopt;
  GVariant* words = g_variant_get_child_value(reply, 0);
  std::uint64_t bits = 0;
  const gsize count = g_variant_n_children(words);
  // The state set comes as 32-bit words, lowest first, and is joined into 64 bits. State 33 is bit
  // 1 of the second word and lands at bit 1 + 32 = 33. Further words are ignored, and a missing
  // one leaves its bits at 0.
  for (gsize i = 0; i < count && i < 2; ++i) {
    guint32 word = 0;
    g_variant_get_child(words, i, "u", &word);
    bits |= static_cast<std::uint64_t>(word) << (32 * i);
  }
  g_variant_unref(words);
  g_variant_unref(reply);
  return bits;
}

bool AtspiBus::has_state(const AccessibleRef& object, int state) {
  const auto bits = states(object);
  // The range check comes before the shift, because shifting a 64-bit value by a negative count or
  // by 64 and more is undefined. Unreadable states count as not set.
  return bits && state >= 0 && state < 64 && ((*bits >> state) & 1) != 0;
}

std::optional<std::uint32_t> AtspiBus::role(const AccessibleRef& object) {
  GVariant* reply = call(object, "Accessible", "GetRole", nullptr, "(u)");
  if (reply == nullptr) return std::nullopt;
  guint32 value = 0;
  g_variant_get(reply, "(u)", &value);
  g_variant_unref(reply);
  return value;
}

std::optional<std::vector<std::string>> AtspiBus::interfaces(const AccessibleRef& object) {
  GVariant* reply = call(object, "Accessible", "GetInterfaces", nullptr, "(as)");
  if (reply == nullptr) return std::nullopt;
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  std::vector<std::string> out;
  const gchar* name = nullptr;
  const std::string prefix = kPrefix;
  while (g_variant_iter_next(names, "&s", &name)) {
    std::string text = name;
    // Names lose the common prefix, so org.a11y.atspi.Text is listed as Text and can be compared
    // with the short names that call takes. Names without the prefix are kept whole.
    out.push_back(text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text);
  }
  g_variant_iter_free(names);
  g_variant_unref(reply);
  return out;
}

std::optional<std::int32_t> AtspiBus::child_count(const AccessibleRef& object) {
  return int_property(object, "Accessible", "ChildCount");
}

std::optional<AccessibleRef> AtspiBus::child_at(const AccessibleRef& object, std::int32_t index) {
  GVariant* reply = call(object, "Accessible", "GetChildAtIndex", g_variant_new("(i)", index), "((so))");
  if (reply == nullptr) return std::nullopt;
  const gchar* bus_name = nullptr;
  const gchar* path = nullptr;
  g_variant_get(reply, "((&s&o))", &bus_name, &path);
  // Both strings point into the reply and are copied into the reference before it is released.
  AccessibleRef child{bus_name ? bus_name : "", path ? path : ""};
  g_variant_unref(reply);
  // A null reference is how a program says there is no such child.
  if (child.empty() || child.path == "/org/a11y/atspi/null") return std::nullopt;
  return child;
}

std::optional<ProcessId> AtspiBus::process_id(const AccessibleRef& object) {
  if (object.empty()) return std::nullopt;
  GError* error = nullptr;
  // The question goes to the bus daemon, which knows the process behind each connection, so the
  // program itself need not respond. The object path plays no part.
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", object.bus_name.c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, timeout_ms(), nullptr, &error);
  if (reply == nullptr) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return static_cast<ProcessId>(pid);
}

GVariant* AtspiBus::property(const AccessibleRef& object, const char* interface_name, const char* name) {
  if (object.empty()) return nullptr;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, object.bus_name.c_str(), object.path.c_str(), "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", full_interface(interface_name).c_str(), name), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms(), nullptr, &error);
  if (reply == nullptr) {
    if (error) g_error_free(error);
    return nullptr;
  }
  GVariant* value = nullptr;
  // Unpacking "v" yields a new reference to the inner value, which outlives the reply. The caller
  // must unref it.
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

std::optional<std::string> AtspiBus::string_property(const AccessibleRef& object, const char* interface_name,
                                                     const char* name) {
  GVariant* value = property(object, interface_name, name);
  if (value == nullptr) return std::nullopt;
  std::optional<std::string> out;
  // A property of another type gives nullopt, the same as one that could not be read;
  // g_variant_get_string is not meant for other types.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) out = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return out;
}

std::optional<std::int32_t> AtspiBus::int_property(const AccessibleRef& object, const char* interface_name,
                                                   const char* name) {
  GVariant* value = property(object, interface_name, name);
  if (value == nullptr) return std::nullopt;
  std::optional<std::int32_t> out;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) out = g_variant_get_int32(value);
  g_variant_unref(value);
  return out;
}

}  // namespace quorvel::platform::linux_desktop

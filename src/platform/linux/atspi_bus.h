#pragma once
// Our own connection to the accessibility bus, spoken with GDBus.
//
// Not libatspi: in a GTK program the toolkit's accessibility bridge shares libatspi's one
// connection and reads it from the UI thread, so the answers to calls made on another
// thread are read there and the caller sleeps until its time-out (seconds per call). A
// private GDBus connection is read by its own worker and may be called from any thread.
//
// Every call is bounded by kCallLimit, the read time-out a field gets from window messages
// on Windows; a call that runs out counts as failed, as a timed-out window message does.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "platform/api/desktop_types.h"

namespace quorvel::platform::linux_desktop {

inline constexpr std::chrono::milliseconds kCallLimit{300};

// One accessible object: the unique bus name of its program and its object path.
struct AccessibleRef {
  std::string bus_name;
  std::string path;
  bool empty() const { return bus_name.empty() || path.empty(); }
  friend bool operator==(const AccessibleRef&, const AccessibleRef&) = default;
};

class AtspiBus {
 public:
  // Connects to the accessibility bus whose address the session bus's org.a11y.Bus gives
  // (or AT_SPI_BUS_ADDRESS), and asks programs to report focus changes.
  static Result<std::unique_ptr<AtspiBus>> connect();
  ~AtspiBus();
  AtspiBus(const AtspiBus&) = delete;
  AtspiBus& operator=(const AtspiBus&) = delete;

  // The desktop: its children are the programs on the bus.
  static AccessibleRef desktop();

  // Each call from any thread; nullopt when it fails or runs out of time.
  std::optional<std::uint64_t> states(const AccessibleRef& object);  // bit n: AtspiStateType n
  bool has_state(const AccessibleRef& object, int state);             // false also on failure
  std::optional<std::uint32_t> role(const AccessibleRef& object);     // AtspiRole
  std::optional<std::vector<std::string>> interfaces(const AccessibleRef& object);  // short names: "Text"
  std::optional<std::int32_t> child_count(const AccessibleRef& object);
  std::optional<AccessibleRef> child_at(const AccessibleRef& object, std::int32_t index);
  std::optional<ProcessId> process_id(const AccessibleRef& object);
  std::optional<std::string> string_property(const AccessibleRef& object, const char* interface_name,
                                             const char* property);
  std::optional<std::int32_t> int_property(const AccessibleRef& object, const char* interface_name,
                                           const char* property);
  // A method of one of the org.a11y.atspi interfaces ("Text", "Component"…); the reply, owned
  // by the caller (g_variant_unref), or null.
  GVariant* call(const AccessibleRef& object, const char* interface_name, const char* method, GVariant* parameters,
                 const char* reply_type);

  // Called on the bus's own event thread for each object that reports taking the focus.
  void set_focus_handler(std::function<void(const AccessibleRef&)> handler);

 private:
  AtspiBus() = default;
  GVariant* property(const AccessibleRef& object, const char* interface_name, const char* name);
  static void on_state_changed(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);

  GDBusConnection* connection_ = nullptr;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  guint subscription_ = 0;
  std::thread thread_;
  std::mutex handler_mutex_;
  std::function<void(const AccessibleRef&)> focus_handler_;
};

}  // namespace quorvel::platform::linux_desktop

#pragma once
// A tray host for tests: owns org.kde.StatusNotifierWatcher on the session bus, as a
// desktop's panel does, and records every item that registers with it.

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::testing {

class FakeTrayHost {
 public:
  // Returns once the name is owned.
  FakeTrayHost();
  ~FakeTrayHost();
  FakeTrayHost(const FakeTrayHost&) = delete;
  FakeTrayHost& operator=(const FakeTrayHost&) = delete;

  // The bus names items registered under, in order.
  std::vector<std::string> registrations() const;

 private:
  static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                               GError**, gpointer);

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint registration_ = 0;
  guint owner_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> registrations_;
  bool owned_ = false;
};

}  // namespace quorvel::testing

#pragma once
// The tray icon as a StatusNotifierItem on the session bus, with its menu exported over
// the dbusmenu protocol. Activate (a left click in most hosts) and the menu's entries
// reach the handlers; a tray host that appears later still finds the item. UI thread only.

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/api/host.h"

namespace quorvel::platform::linux_desktop {

inline constexpr char kTrayItemPath[] = "/StatusNotifierItem";
inline constexpr char kTrayMenuPath[] = "/StatusNotifierItem/Menu";

class SniTray {
 public:
  // Exports the item and its menu on `bus`. Fails with the bus's text.
  static Result<std::unique_ptr<SniTray>> create(GDBusConnection* bus, std::vector<TrayMenuItem> menu,
                                                 TrayHandlers handlers, std::vector<unsigned char> icon_argb,
                                                 int icon_size);
  ~SniTray();
  SniTray(const SniTray&) = delete;
  SniTray& operator=(const SniTray&) = delete;

  // The well-known name the item is registered under.
  const std::string& bus_name() const { return bus_name_; }

 private:
  SniTray(GDBusConnection* bus, std::vector<TrayMenuItem> menu, TrayHandlers handlers,
          std::vector<unsigned char> icon_argb, int icon_size);

  static void on_item_call(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer self);
  static GVariant* on_item_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                    const gchar* interface, const gchar* property, GError** error, gpointer self);
  static void on_menu_call(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer self);
  static GVariant* on_menu_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                    const gchar* interface, const gchar* property, GError** error, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);

  GVariant* menu_item(int index) const;
  GVariant* layout() const;
  void register_with_watcher();

  GDBusConnection* bus_;
  std::vector<TrayMenuItem> menu_;
  TrayHandlers handlers_;
  std::vector<unsigned char> icon_argb_;
  int icon_size_;
  std::string bus_name_;
  guint item_registration_ = 0;
  guint menu_registration_ = 0;
  guint name_owner_ = 0;
  guint watcher_watch_ = 0;
};

}  // namespace quorvel::platform::linux_desktop

#pragma once
// The program's shell on the in-memory desktop: a tray icon that tests can click, and a
// record of the exit the program asked for.

#include <optional>
#include <string>
#include <vector>

#include "platform/api/shell.h"

namespace quorvel::platform::fake {

class FakeShell final : public Shell {
 public:
  Status create_tray(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers) override {
    if (tray_error) return fail(*tray_error);
    if (menu_) return Status::success();
    ++trays_created;
    menu_ = menu;
    handlers_ = std::move(handlers);
    return Status::success();
  }
  void remove_tray() override {
    menu_.reset();
    handlers_ = {};
  }
  bool has_tray() override { return menu_.has_value(); }
  void quit(int code) override { exit_code = code; }

  // What the user would click.
  void choose(const std::string& id) { handlers_.on_item(id); }
  void click_icon() { handlers_.on_activate(); }
  const std::vector<TrayMenuItem>& menu() const { return *menu_; }

  std::optional<std::string> tray_error;  // create_tray fails with this text
  std::optional<int> exit_code;           // set by quit
  int trays_created = 0;

 private:
  std::optional<std::vector<TrayMenuItem>> menu_;
  TrayHandlers handlers_;
};

}  // namespace quorvel::platform::fake

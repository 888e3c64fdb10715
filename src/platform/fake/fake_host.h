#pragma once
// The program's host on the in-memory desktop: the platform a test gives it, a tray icon
// that tests can click, the lines handed to the page, tasks posted to a UI thread the test
// runs, what happens while the event loop "runs", and a record of the exit the program
// asked for.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/host.h"

namespace quorvel::platform::fake {

class FakeHost final : public Host {
 public:
  Result<std::unique_ptr<Platform>> make_platform() override {
    if (!platform) return fail("the fake host has no desktop");
    return std::move(platform);
  }
  void set_handlers(HostHandlers handlers) override { handlers_ = std::move(handlers); }
  void load_page() override {
    ++pages_loaded;
    if (while_loading) while_loading();
  }
  void deliver_to_page(const std::string& line) override { page_lines.push_back(line); }
  Status post_to_ui_thread(std::function<void()> task) override {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(task));
    return Status::success();
  }

  Status create_tray(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers) override {
    if (tray_error) return fail(*tray_error);
    if (menu_) return Status::success();
    ++trays_created;
    menu_ = menu;
    tray_handlers_ = std::move(handlers);
    return Status::success();
  }
  void remove_tray() override {
    menu_.reset();
    tray_handlers_ = {};
  }
  bool has_tray() override { return menu_.has_value(); }

  int run() override {
    if (while_running) while_running();
    return exit_code.value_or(0);
  }
  void quit(int code) override { exit_code = code; }

  Status open_test_seam(TestSeamHandlers handlers) override {
    seam = std::move(handlers);
    return Status::success();
  }
  void close_test_seam() override { seam.reset(); }

  // What the user would click.
  void choose(const std::string& id) { tray_handlers_.on_item(id); }
  void click_icon() { tray_handlers_.on_activate(); }
  const std::vector<TrayMenuItem>& menu() const { return *menu_; }

  // What the host's window and the page would do.
  const HostHandlers& handlers() const { return handlers_; }

  // Runs the posted tasks, those they post included, in order, as the UI thread would.
  void run_posted() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(posted_mutex_);
        if (posted_.empty()) return;
        task = std::move(posted_.front());
        posted_.pop_front();
      }
      task();
    }
  }

  std::unique_ptr<Platform> platform;     // what make_platform hands over (once)
  std::function<void()> while_running;   // what happens inside run(), on the "UI thread"
  std::function<void()> while_loading;   // what the page does as soon as it loads (a turned loop)
  std::optional<std::string> tray_error;  // create_tray fails with this text
  std::optional<int> exit_code;           // set by quit
  int trays_created = 0;
  int pages_loaded = 0;
  std::vector<std::string> page_lines;  // every line delivered to the page, in order
  std::optional<TestSeamHandlers> seam;  // the open test seam

 private:
  std::optional<std::vector<TrayMenuItem>> menu_;
  TrayHandlers tray_handlers_;
  HostHandlers handlers_;
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;  // posted from any thread
};

}  // namespace quorvel::platform::fake

#pragma once
// The program's host on Windows: the single-instance lock held for the program's life,
// the hidden message window (tasks for the UI thread, a second launch's arguments), the
// panel window with the page in WebView2, the tray icon, the UI loop until WM_QUIT, and in
// test and dev builds the test seam on a named pipe. platform::open_host opens it. UI
// thread only, except post_to_ui_thread.

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/api/host.h"
#include "platform/windows/host/message_window.h"
#include "platform/windows/host/notify_icon.h"
#include "platform/windows/host/panel_frame.h"
#include "platform/windows/host/single_instance.h"
#include "platform/windows/host/webview2_runtime.h"

namespace quorvel::platform::windows {

class PanelWebView;
class PageLines;
class TestSeamPipe;

// COM's single-threaded apartment on the UI thread, which WebView2 and the shell want.
class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (entered_) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_;
};

// What a host is opened with once the lock is held.
struct WinHostParts {
  explicit WinHostParts(InstanceLock held) : lock(std::move(held)) {}
  InstanceLock lock;
  std::unique_ptr<ComApartment> apartment;
  std::unique_ptr<PanelFrame> frame;
  std::unique_ptr<MessageWindow> messages;
  // Nullopt when the page is played through the test seam instead (test builds only).
  std::optional<WebViewRuntime> runtime;
  std::filesystem::path web_view_data;
  bool developer_tools = false;
};

class WinHost final : public Host {
 public:
  explicit WinHost(WinHostParts parts);
  ~WinHost() override;
  WinHost(const WinHost&) = delete;
  WinHost& operator=(const WinHost&) = delete;

  Result<std::unique_ptr<Platform>> make_platform() override;
  void set_handlers(HostHandlers handlers) override;
  void load_page() override;
  void deliver_to_page(const std::string& line) override;
  Status post_to_ui_thread(std::function<void()> task) override;
  Status create_tray(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers) override;
  void remove_tray() override;
  bool has_tray() override;
  int run() override;
  void quit(int code) override;
  Status open_test_seam(TestSeamHandlers handlers) override;
  void close_test_seam() override;

 private:
  void page_message(std::string_view text);

  WinHostParts parts_;
  std::unique_ptr<PanelWebView> web_view_;
  std::shared_ptr<PageLines> page_lines_;
  std::unique_ptr<NotifyIcon> tray_;
  std::unique_ptr<TestSeamPipe> test_seam_;
  HostHandlers handlers_;
};

// platform::open_host with the launch's arguments given (without the program's name).
Result<std::variant<std::unique_ptr<Host>, HandedOver>> open_windows_host(const std::vector<std::string>& arguments,
                                                                          const HostOptions& options);

}  // namespace quorvel::platform::windows

#pragma once
// The page in a WebView2 controller inside the panel window: loaded only from the
// program's own files, answered on the program's own origin (page_origin.h) with the
// content security policy as a header; every other navigation, new windows and file drops
// refused; dev tools and the context menu only when asked (dev builds). The page's JSON
// lines arrive through WebMessageReceived and go back with PostWebMessageAsString. The web
// view's data folder is given by the host (under the user's LocalAppData). UI thread only.

#include <windows.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/windows/host/com_handler.h"
#include "platform/windows/host/webview2_runtime.h"

namespace quorvel::platform::windows {

class PanelWebView {
 public:
  using MessageHandler = std::function<void(std::string_view text)>;
  // Why the view could not be made; told once, and the view stays empty.
  using FailureHandler = std::function<void(const std::string& reason)>;

  // Starts creating the view in `window`; it becomes usable a few turns of the loop later,
  // or `on_failure` is told why it cannot (at once when the runtime refuses to start).
  PanelWebView(HWND window, const WebViewRuntime& runtime, const std::filesystem::path& data_folder,
               bool developer_tools, MessageHandler on_message, FailureHandler on_failure);
  ~PanelWebView();
  PanelWebView(const PanelWebView&) = delete;
  PanelWebView& operator=(const PanelWebView&) = delete;

  // Navigates to the page once the view is ready.
  void load();
  // One line to the page; held until the view is ready.
  void post(const std::string& line);
  // Follows the panel window's client area.
  void fit();

 private:
  void on_environment(HRESULT result, ICoreWebView2Environment* environment);
  void on_controller(HRESULT result, ICoreWebView2Controller* controller);
  HRESULT serve(ICoreWebView2WebResourceRequestedEventArgs* args);
  void failed(const std::string& reason);

  HWND window_;
  bool developer_tools_;
  MessageHandler on_message_;
  FailureHandler on_failure_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  bool load_requested_ = false;
  std::deque<std::string> waiting_lines_;
  // Cleared on destruction, so a completion that arrives later finds nobody.
  std::shared_ptr<PanelWebView*> alive_;
};

}  // namespace quorvel::platform::windows

#pragma once
// The panel's web view: loads the embedded page from the program's own URI scheme with its
// content security policy, lets nothing else load, and carries the page's messages both
// ways (script-message handler `quorvel` in, window.__quorvel.receive out). UI thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace quorvel::platform::linux_desktop {

// The page's own origin; nothing outside it is ever loaded into the view.
inline constexpr char kPageScheme[] = "quorvel-panel";
inline constexpr char kPageUrl[] = "quorvel-panel://page/index.html";
inline constexpr char kMessageHandlerName[] = "quorvel";

// True for a URI the view may navigate to: the page's own scheme and host.
bool is_page_uri(std::string_view uri);

class PanelWebView {
 public:
  using MessageHandler = std::function<void(std::string_view text)>;

  // `developer_tools`: context menu and inspector (dev flavour only).
  PanelWebView(bool developer_tools, MessageHandler on_message);
  ~PanelWebView();
  PanelWebView(const PanelWebView&) = delete;
  PanelWebView& operator=(const PanelWebView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  void load();

  // Hands one JSON message (an answer or an event) to the page.
  void post(const std::string& json_text);

  // The web processes' ids, for the memory figures of the benchmark.
  WebKitWebView* view() const { return view_; }

 private:
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                  gpointer self);

  bool developer_tools_;
  MessageHandler on_message_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace quorvel::platform::linux_desktop

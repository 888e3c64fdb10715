/*
 * Gives the panel page a private browser view: files come from the binary, text from the page goes
 * to one handler, and JSON goes back as a script call. is_page_uri is the common gate, asked both
 * when the view wants to navigate and when the scheme handler is about to serve a file. The
 * constructor prepares scheme, message handler and settings before it creates the view from them.
 * The message and menu callbacks find their object through the pointer given at connection, so the
 * destructor disconnects them first.
 */
#include "platform/linux/host/panel_web_view.h"

#include "common/trace.h"
#include "platform/linux/host/page_assets.h"

namespace quorvel::platform::linux_desktop {
namespace {

// The closing slash is part of the test: without it, a host that merely begins with "page" would
// match as well.
constexpr std::string_view kPageOrigin = "quorvel-panel://page/";

void answer_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not part of the panel page");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// A null URI becomes empty text, which fails the prefix test, so a missing or foreign address gets
// the same not-found error as an unknown path.
void serve_page_file(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string_view text = uri ? uri : "";
  if (!is_page_uri(text)) {
    answer_not_found(request);
    return;
  }
  const auto file = find_page_file(webkit_uri_scheme_request_get_path(request));
  if (!file) {
    answer_not_found(request);
    return;
  }
  // The bytes live in the binary for the life of the process: no copy needed.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(file->bytes.data(), static_cast<gssize>(file->bytes.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(file->bytes.size()));
  // A string_view need not end in a zero byte, so type and policy are copied into strings before
  // they go to the C calls.
  webkit_uri_scheme_response_set_content_type(response, std::string(file->content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  const std::string policy(content_security_policy());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

// For kPageUrl the rest is "index.html" and passes; an empty rest passes too. The search covers
// everything after the origin, so "index.html?next=a//b" is refused although the double slash sits
// in the query.
bool is_page_uri(std::string_view uri) {
  if (!uri.starts_with(kPageOrigin)) return false;
  // No second authority hidden behind the path, no escape out of the page's folder.
  const std::string_view rest = uri.substr(kPageOrigin.size());
  return rest.find("..") == std::string_view::npos && rest.find("//") == std::string_view::npos;
}

PanelWebView::PanelWebView(bool developer_tools, MessageHandler on_message)
    : developer_tools_(developer_tools), on_message_(std::move(on_message)) {
  // Ephemeral: the page keeps its data through the program's commands, never in the
  // web view's own storage on disk.
  context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context_, kPageScheme, serve_page_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);

  content_ = webkit_user_content_manager_new();
  // Connected before the handler is registered, so no message can arrive without a listener. The
  // part after the two colons must equal kMessageHandlerName.
  g_signal_connect(content_, "script-message-received::quorvel", G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content_, kMessageHandlerName);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, developer_tools_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                       content_, "settings", settings, nullptr));
  g_object_unref(settings);
  // A new widget's reference is floating; sinking it makes it ours, so the view outlives the
  // window that contains it until the destructor releases it.
  g_object_ref_sink(view_);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  // Files dropped onto the page would navigate to them: the view takes no drops.
  gtk_drag_dest_unset(GTK_WIDGET(view_));
}

PanelWebView::~PanelWebView() {
  // The handlers carry this object's address, and others may still hold references to the view, so
  // disconnecting comes before the unrefs.
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
  g_object_unref(content_);
  g_object_unref(context_);
}

void PanelWebView::load() { webkit_web_view_load_uri(view_, kPageUrl); }

// The text goes into the script unescaped, so it must be one complete JSON value: {"id":1} becomes
// receive({"id":1}). If the page has not defined window.__quorvel yet, the call does nothing and
// the message is lost. No callback is passed, so a script error is not reported here.
void PanelWebView::post(const std::string& json_text) {
  // JSON text is a JavaScript expression: the page receives the parsed value.
  const std::string script = "window.__quorvel&&window.__quorvel.receive(" + json_text + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void PanelWebView::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) {
    trace("the page sent a message that is not text");
    return;
  }
  gchar* text = jsc_value_to_string(value);
  // The handler gets a view of text that is freed right after the call, so it must copy whatever
  // it keeps.
  static_cast<PanelWebView*>(self)->on_message_(text ? text : "");
  g_free(text);
}

gboolean PanelWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_page_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        trace("refused a navigation away from the panel page");
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Links open in the user's browser through open_external, never in a new view.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    // Response decisions end up here; FALSE leaves them to WebKit's default handling.
    default:
      return FALSE;
  }
}

// TRUE suppresses the menu, FALSE lets WebKit show it.
gboolean PanelWebView::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                       gpointer self) {
  return static_cast<PanelWebView*>(self)->developer_tools_ ? FALSE : TRUE;
}

}  // namespace quorvel::platform::linux_desktop

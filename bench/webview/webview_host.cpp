// quorvel_webview_host: a bare GTK + WebKitGTK window, set up like the panel's web view
// (ephemeral context, a secure scheme of its own, no hardware acceleration), for the
// benchmarks that need the program's web engine without the program.
//   quorvel_webview_host report FILE.html   serves the file as the page and prints the first
//                                            text the page posts to its `bench` handler
//   quorvel_webview_host paint DIR          serves DIR's files (index.html first) and prints
//                                            the page's first contentful paint, in wall-clock
//                                            milliseconds since the epoch
// Exits 1 when no answer comes within five minutes.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr char kScheme[] = "bench-page";
constexpr char kPageUrl[] = "bench-page://page/index.html";

// Posts the first contentful paint as soon as the engine records it.
constexpr char kPaintProbe[] = R"js(
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) {
    if (entry.name === "first-contentful-paint") {
      window.webkit.messageHandlers.bench.postMessage(String(performance.timeOrigin + entry.startTime));
    }
  }
}).observe({ type: "paint", buffered: true });
)js";

struct Page {
  std::filesystem::path folder;  // paint: files served by name
  std::filesystem::path file;    // report: the one file served as index.html
};

std::string content_type(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  return "text/html; charset=utf-8";
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* page = static_cast<const Page*>(data);
  const std::string name = std::filesystem::path(webkit_uri_scheme_request_get_path(request)).filename().string();
  const std::filesystem::path path = page->file.empty() ? page->folder / name : page->file;
  std::ifstream in(path, std::ios::binary);
  if (name.empty() || !in) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no file %s", name.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* bytes = new std::string(std::istreambuf_iterator<char>(in), {});
  GInputStream* stream = g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(bytes->size()), [](gpointer) {});
  g_object_set_data_full(G_OBJECT(stream), "bytes", bytes, [](gpointer owned) { delete static_cast<std::string*>(owned); });
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(bytes->size()),
                                   content_type(path).c_str());
  g_object_unref(stream);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  gchar* text = jsc_value_to_string(value);
  std::printf("%s\n", text ? text : "null");
  std::fflush(stdout);
  g_free(text);
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "report") != 0 && std::strcmp(argv[1], "paint") != 0)) {
    std::fprintf(stderr, "usage: quorvel_webview_host report FILE.html | paint DIR\n");
    return 2;
  }
  const bool paint = std::strcmp(argv[1], "paint") == 0;
  Page page;
  (paint ? page.folder : page.file) = argv[2];
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "quorvel_webview_host: cannot open the X display\n");
    return 1;
  }

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kScheme, serve, &page, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  if (paint) {
    WebKitUserScript* probe = webkit_user_script_new(kPaintProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, probe);
    webkit_user_script_unref(probe);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  g_object_unref(settings);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "quorvel bench page");
  gtk_window_set_default_size(GTK_WINDOW(window), 380, 720);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kPageUrl);

  int status = 0;
  g_timeout_add_seconds(
      300,
      [](gpointer failed) -> gboolean {
        std::fprintf(stderr, "quorvel_webview_host: the page gave no answer within five minutes\n");
        *static_cast<int*>(failed) = 1;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      &status);
  gtk_main();
  return status;
}

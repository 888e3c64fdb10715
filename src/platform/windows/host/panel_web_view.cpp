/*
 * Builds the web view in asynchronous steps and carries text lines between page and program. The
 * constructor asks for an environment, on_environment asks for a controller, and on_controller
 * sets up the view, its event handlers and the first navigation. Calls to load and post that come
 * before the view exists are recorded in load_requested_ and waiting_lines_, which on_controller
 * picks up. Requests under the page's origin go to serve, which answers from the embedded files.
 * Callbacks that need the object hold a weak pointer to alive_, so they do nothing once it is
 * destroyed.
 */
#include "platform/windows/host/panel_web_view.h"

#include <shlwapi.h>

#include <utility>

#include "common/trace.h"
#include "platform/windows/host/page_origin.h"
#include "platform/windows/host/page_resources.h"
#include "platform/windows/wide_text.h"

namespace quorvel::platform::windows {
namespace {

// Wraps a lambda as a COM callback object. The caller spells out the interface, its IID and the
// callback's argument types; the lambda's own type is deduced.
template <typename Interface, const IID& kId, typename... Args, typename Function>
ComPtr<Interface> handler(Function function) {
  return ComPtr<Interface>::adopt(new ComHandler<Interface, kId, Function, Args...>(std::move(function)));
}

std::string hresult_text(HRESULT result) {
  // Ten characters and the terminator fit: E_FAIL gives "0x80004005".
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
  return text;
}

// Copies a string the web view allocated and frees the original, so the pointer must not be used
// afterwards. Null becomes an empty string, which page_path refuses like any foreign address.
std::wstring take_string(LPWSTR text) {
  std::wstring copy = text ? text : L"";
  if (text) ::CoTaskMemFree(text);
  return copy;
}

}  // namespace

PanelWebView::PanelWebView(HWND window, const WebViewRuntime& runtime, const std::filesystem::path& data_folder,
                           bool developer_tools, MessageHandler on_message, FailureHandler on_failure)
    : window_(window),
      developer_tools_(developer_tools),
      on_message_(std::move(on_message)),
      on_failure_(std::move(on_failure)),
      alive_(std::make_shared<PanelWebView*>(this)) {
  // A completion may arrive after the object is gone, so the lambda captures this weak pointer and
  // not `this`. Locking it keeps the small pointer cell alive, not the view itself.
  std::weak_ptr<PanelWebView*> alive = alive_;
  auto created = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                         IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                         ICoreWebView2Environment*>([alive](HRESULT result, ICoreWebView2Environment* environment) {
    if (auto self = alive.lock()) (*self)->on_environment(result, environment);
    return S_OK;
  });
  const HRESULT started =
      runtime.create_environment(nullptr, data_folder.wstring().c_str(), nullptr, created.get());
  // This can call on_failure before the constructor returns, when the caller does not yet have the
  // new object.
  if (FAILED(started)) failed("the panel's web view could not be started: " + hresult_text(started));
}

PanelWebView::~PanelWebView() {
  // Goes before Close, so a callback raised while the controller closes finds nobody.
  alive_.reset();
  if (controller_) controller_->Close();
}

void PanelWebView::failed(const std::string& reason) {
  trace(reason);
  // The handler is emptied before it is called, so a second failure is traced but not told again.
  if (auto tell = std::exchange(on_failure_, nullptr)) tell(reason);
}

void PanelWebView::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) {
    failed("the panel's web view could not be started: " + hresult_text(result));
    return;
  }
  // The callback's pointer is borrowed. adopt takes over a reference without adding one, so it is
  // added here; on_controller does the same.
  environment->AddRef();
  environment_ = ComPtr<ICoreWebView2Environment>::adopt(environment);
  std::weak_ptr<PanelWebView*> alive = alive_;
  auto created = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                         IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                         ICoreWebView2Controller*>([alive](HRESULT done, ICoreWebView2Controller* controller) {
    if (auto self = alive.lock()) (*self)->on_controller(done, controller);
    return S_OK;
  });
  const HRESULT started = environment_->CreateCoreWebView2Controller(window_, created.get());
  if (FAILED(started)) failed("the panel's web view could not be made: " + hresult_text(started));
}

void PanelWebView::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) {
    failed("the panel's web view could not be made: " + hresult_text(result));
    return;
  }
  controller->AddRef();
  controller_ = ComPtr<ICoreWebView2Controller>::adopt(controller);
  if (FAILED(controller_->get_CoreWebView2(view_.put())) || !view_) {
    failed("the panel's web view could not be made: it has no view");
    return;
  }
  // The page depends on script and web messages being on: its lines reach the program through
  // them. Host objects stay off, which leaves those messages as the page's way in.
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) {
    settings->put_AreDevToolsEnabled(developer_tools_);
    settings->put_AreDefaultContextMenusEnabled(developer_tools_);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsBuiltInErrorPageEnabled(FALSE);
  }
  // Files dropped on the panel would navigate it away from the page.
  ComPtr<ICoreWebView2Controller4> controller4;
  // An older runtime may lack this interface. There the NavigationStarting handler below still
  // cancels a move to a dropped file.
  if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller4, reinterpret_cast<void**>(controller4.put()))) &&
      controller4) {
    controller4->put_AllowExternalDrop(FALSE);
  }

  // Each registration overwrites this token, and none is used to unregister: the handlers stay for
  // the view's life.
  EventRegistrationToken token{};
  view_->AddWebResourceRequestedFilter(kPageRequestFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  std::weak_ptr<PanelWebView*> alive = alive_;
  view_->add_WebResourceRequested(
      handler<ICoreWebView2WebResourceRequestedEventHandler, IID_ICoreWebView2WebResourceRequestedEventHandler,
              ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>(
          [alive](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            if (auto self = alive.lock()) return (*self)->serve(args);
            return S_OK;
          })
          .get(),
      &token);
  view_->add_NavigationStarting(
      handler<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler,
              ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
          [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            // Everything page_path refuses is cancelled, including an address that could not be
            // read. An unknown path under the origin, such as "/other.html", goes through and gets
            // a 404 from serve.
            if (!page_path(narrow(take_string(uri)))) args->put_Cancel(TRUE);
            return S_OK;
          })
          .get(),
      &token);
  view_->add_NewWindowRequested(
      handler<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler,
              ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>(
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            // Handled without a window given: nothing opens.
            args->put_Handled(TRUE);
            return S_OK;
          })
          .get(),
      &token);
  view_->add_WebMessageReceived(
      handler<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler,
              ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(
          [alive](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            auto self = alive.lock();
            if (!self) return S_OK;
            // Only the page on the program's own origin speaks to the program.
            LPWSTR source = nullptr;
            args->get_Source(&source);
            if (!page_path(narrow(take_string(source)))) return S_OK;
            LPWSTR text = nullptr;
            // Fails when the page posted something other than a string; such a message is ignored.
            if (FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;
            const std::string line = narrow(take_string(text));
            if ((*self)->on_message_) (*self)->on_message_(line);
            return S_OK;
          })
          .get(),
      &token);

  view_->add_ProcessFailed(
      handler<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
              ICoreWebView2ProcessFailedEventArgs*>(
          [](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            args->get_ProcessFailedKind(&kind);
            trace("the web view's process failed (kind " + std::to_string(static_cast<int>(kind)) + ")");
            // A page whose renderer went away is blank: load it again (what it saved lives in
            // the program).
            if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
              // Other kinds of failure are only traced. The reload goes through the sender, so
              // this handler needs no pointer to the object.
              sender->Reload();
            }
            return S_OK;
          })
          .get(),
      &token);

  // Resizes that came before the controller existed were skipped by fit, so the current client
  // area is taken now.
  fit();
  controller_->put_IsVisible(TRUE);
  if (load_requested_) view_->Navigate(std::wstring(kPageStartUri.begin(), kPageStartUri.end()).c_str());
  for (const std::string& line : std::exchange(waiting_lines_, {})) view_->PostWebMessageAsString(wide(line).c_str());
}

HRESULT PanelWebView::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
  LPWSTR uri = nullptr;
  request->get_Uri(&uri);
  const auto path = page_path(narrow(take_string(uri)));
  // A refused address and an unknown path end alike, in the 404 below.
  const auto file = path ? find_page_file(*path) : std::nullopt;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (!file) {
    environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"Cache-Control: no-store", response.put());
  } else {
    IStream* stream = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(file->bytes.data()),
                                          static_cast<UINT>(file->bytes.size()));
    // Lines are parted by CRLF, with none after the last. For "/panel.css" the first reads
    // "Content-Type: text/css; charset=utf-8".
    const std::wstring headers = L"Content-Type: " + wide(file->content_type) + L"; charset=utf-8\r\n" +
                                 L"Content-Security-Policy: " + wide(content_security_policy()) + L"\r\n" +
                                 L"Cache-Control: no-store\r\nX-Content-Type-Options: nosniff";
    environment_->CreateWebResourceResponse(stream, 200, L"OK", headers.c_str(), response.put());
    // Drops this function's own reference; the response holds one for as long as it needs the
    // stream.
    if (stream) stream->Release();
  }
  // Without a response the request would go on to the network, where the .invalid host name does
  // not resolve.
  if (response) args->put_Response(response.get());
  return S_OK;
}

void PanelWebView::load() {
  load_requested_ = true;
  // Copying char by char into a wide string is enough because the address is plain ASCII.
  if (view_) view_->Navigate(std::wstring(kPageStartUri.begin(), kPageStartUri.end()).c_str());
}

void PanelWebView::post(const std::string& line) {
  if (!view_) {
    waiting_lines_.push_back(line);
    return;
  }
  view_->PostWebMessageAsString(wide(line).c_str());
}

void PanelWebView::fit() {
  // Before on_controller has run there is nothing to size, so an early resize is harmless.
  if (!controller_) return;
  RECT bounds{};
  ::GetClientRect(window_, &bounds);
  controller_->put_Bounds(bounds);
}

}  // namespace quorvel::platform::windows

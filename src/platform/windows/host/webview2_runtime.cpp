/*
 * Loads the WebView2 loader DLL from the given folder, resolves two of its exports and asks it for
 * the installed runtime. A DLL that cannot be loaded, one without those exports and a machine
 * without the runtime each get their own error text.
 */
#include "platform/windows/host/webview2_runtime.h"

#include "platform/windows/wide_text.h"
#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {
namespace {

constexpr wchar_t kLoaderName[] = L"WebView2Loader.dll";
using AvailableVersion = decltype(&GetAvailableCoreWebView2BrowserVersionString);

}  // namespace

Result<WebViewRuntime> find_webview_runtime(const std::wstring& folder) {
  const std::wstring path = folder + L"\\" + kLoaderName;
  // A full path and the altered search order: never a loader found elsewhere on the path.
  HMODULE loader = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!loader) {
    return fail(narrow(kLoaderName) + " cannot be loaded from " + narrow(folder) + " (" + last_error_text() +
                "); reinstall quorvel");
  }
  WebViewRuntime runtime;
  runtime.create_environment =
      reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(::GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  auto available = reinterpret_cast<AvailableVersion>(
      reinterpret_cast<void*>(::GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
  if (!runtime.create_environment || !available) {
    return fail(narrow(kLoaderName) + " in " + narrow(folder) + " is not the WebView2 loader; reinstall quorvel");
  }
  LPWSTR version = nullptr;
  // A null folder asks for the runtime installed on the machine. Having none can show as a failed
  // result or as a null version, so both are tested.
  const HRESULT asked = available(nullptr, &version);
  if (FAILED(asked) || version == nullptr) {
    if (version) ::CoTaskMemFree(version);
    return fail(kWebViewRuntimeMissing);
  }
  runtime.version = narrow(version);
  ::CoTaskMemFree(version);
  // create_environment points into the loader, so the DLL must stay loaded for as long as the
  // runtime is used.
  return runtime;
}

}  // namespace quorvel::platform::windows

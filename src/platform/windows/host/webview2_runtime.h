#pragma once
// The WebView2 loader (WebView2Loader.dll, shipped beside quorvel.exe and loaded from there
// only) and the WebView2 Runtime it finds on the machine. A machine without the runtime
// cannot show the panel: the failure names what its IT person installs.

#include <windows.h>

#include <string>

#include "common/result.h"
#include "platform/windows/host/webview2_include.h"

namespace quorvel::platform::windows {

inline constexpr char kWebViewRuntimeMissing[] =
    "the Microsoft Edge WebView2 Runtime is not installed on this computer; install the Evergreen "
    "WebView2 Runtime (the standalone installer from Microsoft's WebView2 download page, for all users or "
    "for this user) and start quorvel again";

using CreateEnvironment = decltype(&CreateCoreWebView2EnvironmentWithOptions);

struct WebViewRuntime {
  CreateEnvironment create_environment = nullptr;
  std::string version;
};

// Loads the loader from `folder` (the executable's own folder) and asks it for the installed
// runtime. Fails with kWebViewRuntimeMissing when there is none.
Result<WebViewRuntime> find_webview_runtime(const std::wstring& folder);

}  // namespace quorvel::platform::windows

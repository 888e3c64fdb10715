#pragma once
// The WebView2 SDK's header (from the NuGet restore folder), with the one shim MinGW-w64
// needs beside it (webview2_shims/EventToken.h).
#include <windows.h>
#include <objidl.h>

#include <WebView2.h>

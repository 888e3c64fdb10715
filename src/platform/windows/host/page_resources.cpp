/*
 * Maps a page path to the bytes of an RCDATA resource in the running executable, and supplies the
 * policy text that goes with them. A lookup that fails at any step gives nullopt, which the web
 * view's serve answers with a 404. The views returned point straight into the module, so callers
 * neither free nor outlive them.
 */
#include "platform/windows/host/page_resources.h"

#include <windows.h>

namespace quorvel::platform::windows {
namespace {

// The resource names quorvel.rc gives the embedded files (RCDATA).
std::optional<std::string_view> resource(const wchar_t* name) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC found = ::FindResourceW(module, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return std::nullopt;
  HGLOBAL loaded = ::LoadResource(module, found);
  if (!loaded) return std::nullopt;
  // Resources stay mapped for the life of the process: no copy needed.
  const void* bytes = ::LockResource(loaded);
  if (!bytes) return std::nullopt;
  return std::string_view(static_cast<const char*>(bytes), ::SizeofResource(module, found));
}

std::optional<PageFile> file(std::string_view content_type, const wchar_t* name) {
  const auto bytes = resource(name);
  if (!bytes) return std::nullopt;
  return PageFile{content_type, *bytes};
}

}  // namespace

// Paths match exactly, case included: "/Panel.js" finds nothing.
std::optional<PageFile> find_page_file(std::string_view path) {
  if (path == "/" || path == "/index.html") return file("text/html", L"PAGE_INDEX_HTML");
  if (path == "/panel.css") return file("text/css", L"PAGE_PANEL_CSS");
  if (path == "/panel.js") return file("text/javascript", L"PAGE_PANEL_JS");
  if (path == "/auth-client.js") return file("text/javascript", L"PAGE_AUTH_CLIENT_JS");
  return std::nullopt;
}

std::string_view content_security_policy() {
  // The text goes into a header line, where a line break at its end would split the block. A
  // missing resource gives an empty view.
  std::string_view policy = resource(L"PAGE_CSP").value_or(std::string_view());
  while (!policy.empty() && (policy.back() == '\n' || policy.back() == '\r')) policy.remove_suffix(1);
  return policy;
}

}  // namespace quorvel::platform::windows

#pragma once
// The program's own origin in the web view: the page's files are answered there by the
// program itself (WebResourceRequested), and nothing else is ever navigated to. The host
// name is under .invalid, so no network name can ever stand behind it.

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform::windows {

inline constexpr std::string_view kPageOrigin = "https://quorvel-panel.invalid/";
inline constexpr std::string_view kPageStartUri = "https://quorvel-panel.invalid/index.html";
// The filter the web view answers through the program (every request under the origin).
inline constexpr wchar_t kPageRequestFilter[] = L"https://quorvel-panel.invalid/*";

// The path a URI names on the page's origin ("/panel.js"), without query or fragment;
// nullopt for another origin, a second authority hidden in the path, or a step out of it.
std::optional<std::string> page_path(std::string_view uri);

}  // namespace quorvel::platform::windows

#include "http_route/allow_list.h"

#include "common/build_config.h"

namespace quorvel::http_route {

AllowList::AllowList(std::vector<std::string> bases) {
  for (std::string& base : bases) {
    if (base.empty()) continue;
    // "base/*": the slash keeps https://app.example.evil.test and
    // https://app.example@evil.test from passing as https://app.example.
    prefixes_.push_back(std::move(base) + "/");
  }
}

AllowList AllowList::for_build() { return AllowList({build::kWebAppBaseUrl, build::kBackendUrl}); }

bool AllowList::allows(std::string_view url) const {
  // Nothing that could be read two ways: no controls, spaces or backslashes anywhere.
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return false;
  }
  for (const std::string& prefix : prefixes_) {
    if (url.starts_with(prefix)) return true;
  }
  return false;
}

Status AllowList::check(std::string_view url) const {
  if (allows(url)) return Status::success();
  return fail("quorvel does not fetch " + std::string(url) + ": only the web app and sign-in addresses are allowed");
}

}  // namespace quorvel::http_route

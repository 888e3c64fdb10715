#pragma once
// The addresses the page's HTTP route may reach: the web app and the sign-in backend,
// each followed by "/*". Checked before any connection is made, and again for every
// redirect.

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quorvel::http_route {

class AllowList {
 public:
  // Each base is a scheme and host (with an optional port and path), no trailing slash.
  explicit AllowList(std::vector<std::string> bases);

  // The web app base URL and the backend URL of this build.
  static AllowList for_build();

  // True when the URL is one of the bases followed by "/" and anything.
  bool allows(std::string_view url) const;
  // Succeeds for an allowed URL, else fails with a refusal that names it.
  Status check(std::string_view url) const;

 private:
  std::vector<std::string> prefixes_;
};

}  // namespace quorvel::http_route

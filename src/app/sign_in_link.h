#pragma once
// Sign-in links: a browser hands back quorvel://auth/callback?… and the page gets it as
// the auth-callback event. Everything else that arrives as a link is ignored.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::app {

// The link in its normal URL form (url::parse) when it is a sign-in link: scheme quorvel
// (any case), host exactly "auth" as written, path exactly "/callback" as written once
// every trailing "/" is gone. Nullopt for anything else, including text that does not
// parse as a URL.
std::optional<std::string> sign_in_link(std::string_view url);

// The sign-in links among a second launch's arguments, in order.
std::vector<std::string> sign_in_links(const std::vector<std::string>& arguments);

}  // namespace quorvel::app

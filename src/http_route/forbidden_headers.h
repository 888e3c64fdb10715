#pragma once
// The request headers a browser's fetch keeps away from pages: they decide how the
// request is framed and where it goes (Host, Content-Length, Transfer-Encoding, ...), so
// a page setting them could reach another virtual host or smuggle a second request. The
// HTTPS client writes them itself.

#include <string_view>

namespace quorvel::http_route {

// True for a header name (any letter case) the page may not set.
bool is_forbidden_request_header(std::string_view name);

}  // namespace quorvel::http_route

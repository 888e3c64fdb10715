#pragma once
// http_fetch: the page's only way to the network. The page hands over one request
// ({method, url, headers, body}); the allow list is checked before any connection, the
// request is made on the async runtime (TLS verified, no cookies, a time-out, a size cap),
// and the answer is {status, headers, body}.

#include <functional>

#include "bridge/registry.h"
#include "http_route/allow_list.h"
#include "http_route/curl_fetch.h"

namespace quorvel::http_route {

// Makes one exchange; tests put a stand-in here.
using Exchange = std::function<Result<FetchAnswer>(const FetchRequest&)>;

// One request from the page's arguments; the answer, or the refusal or failure text.
Result<Json> fetch(const Exchange& exchange, const AllowList& allowed, const Json& args);

// Registers http_fetch (async).
void add_http_commands(bridge::Registry& registry, AllowList allowed, Exchange exchange = fetch_https);

}  // namespace quorvel::http_route

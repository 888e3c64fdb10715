#pragma once
// http_fetch: the page's only way to the network. The page hands over one request
// ({method, url, headers, body}); the allow list is checked before any connection and for
// every redirect, the request goes out through the program's one HTTPS client on the async
// runtime (TLS verified, no cookies, a time-out, a size cap), and the answer is
// {status, headers, body}. Headers a browser's fetch forbids (forbidden_headers.h) are
// refused before anything is sent.

#include <cstdint>
#include <functional>

#include "bridge/registry.h"
#include "http_route/allow_list.h"
#include "net/https_client.h"

namespace quorvel::http_route {

// What the route accepts from the network for one request.
inline constexpr std::uint64_t kMaxAnswerBytes = 8u * 1024 * 1024;
inline constexpr long kTimeoutMs = 30'000;

inline constexpr char kAnswerTooLarge[] = "The answer is larger than quorvel accepts";
inline constexpr char kNoNetwork[] = "This desktop cannot reach the network";

// Makes one exchange; tests put a stand-in here.
using Exchange = std::function<Result<net::Response>(const net::Request&)>;

// Sends through `client`, which must outlive the exchange.
Exchange send_through(const net::HttpsClient& client);

// One request from the page's arguments; the answer, or the refusal or failure text.
Result<Json> fetch(const Exchange& exchange, const AllowList& allowed, const Json& args);

// Registers http_fetch (async), sending through `client`; without one (a desktop without
// system services) every request fails with kNoNetwork.
void add_http_route(bridge::Registry& registry, const net::HttpsClient* client, AllowList allowed);

}  // namespace quorvel::http_route

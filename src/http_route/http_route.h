#pragma once
// http_fetch: the page's only way to the network. The page hands over one request
// ({method, url, headers, body}); the allow list is checked before any connection, the
// program's HTTPS client makes it (TLS verified, no cookies, time-outs, a size cap) on the
// async runtime, and the answer is {status, headers, body}.

#include <cstdint>

#include "bridge/registry.h"
#include "http_route/allow_list.h"
#include "net/https_client.h"

namespace quorvel::http_route {

// Larger answers fail with the client's size error; the notes API pages its lists.
inline constexpr std::uint64_t kMaxAnswerBytes = 8u * 1024 * 1024;
inline constexpr long kTotalTimeoutMs = 30'000;

// One request from the page's arguments; the answer, or the refusal or failure text.
Result<Json> fetch(const net::HttpsClient& client, const AllowList& allowed, const Json& args);

// Registers http_fetch (async).
void add_http_commands(bridge::Registry& registry, const net::HttpsClient& client, AllowList allowed);

}  // namespace quorvel::http_route

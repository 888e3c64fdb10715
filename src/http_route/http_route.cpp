/*
 * Serves the page's http_fetch command: checks the address, builds a request from the JSON
 * arguments, sends it through an Exchange and turns the answer back into JSON. The allow list is
 * asked twice, for the first address and, through allow_redirect, for every redirect offered to
 * it. Sending is a replaceable function, so fetch itself does not depend on a client.
 */
#include "http_route/http_route.h"

#include <memory>

#include "common/ascii.h"
#include "http_route/forbidden_headers.h"

namespace quorvel::http_route {
namespace {

// The page is told which address a refused redirect pointed to, and the size cap in its
// own words.
std::string failure_text(const std::string& error, const net::Request& request, const std::string& refused_hop) {
  // Errors arrive as plain text, so they are recognised by comparison. The size message is rebuilt
  // from the request's own limit and matches only if the client used the same number.
  if (error == net::kRedirectRefusedMessage && !refused_hop.empty()) {
    return "The server redirected to " + refused_hop + ", which quorvel does not fetch";
  }
  if (error == net::body_too_large_message(request.limits.max_body_bytes)) return kAnswerTooLarge;
  return error;
}

}  // namespace

Exchange send_through(const net::HttpsClient& client) {
  // Holds a reference, so the client must outlive the returned function.
  return [&client](const net::Request& request) { return client.send(request); };
}

Result<Json> fetch(const Exchange& exchange, const AllowList& allowed, const Json& args) {
  const std::string url = args.at("url").get<std::string>();
  // Comes first, so a refused address fails before the other arguments are read.
  if (Status ok = allowed.check(url); !ok) return fail(ok.error());

  net::Request request;
  request.method = args.at("method").get<std::string>();
  request.url = url;
  for (const auto& [name, value] : args.at("headers").items()) {
    if (!value.is_string()) return fail("the header " + name + " must be text");
    // One forbidden header fails the whole request; it is not silently dropped.
    if (is_forbidden_request_header(name)) return fail("the page may not set the header " + name);
    request.headers.emplace_back(name, value.get<std::string>());
  }
  const Json& body = args.at("body");
  if (body.is_string()) {
    request.body = body.get<std::string>();
  } else if (!body.is_null()) {
    return fail("the body must be text or null");
  }
  request.limits.max_body_bytes = kMaxAnswerBytes;
  request.limits.total_timeout_ms = kTimeoutMs;
  // Shared, not borrowed: the judge may be kept by whoever holds the request.
  auto refused_hop = std::make_shared<std::string>();
  request.allow_redirect = [&allowed, refused_hop](const std::string& next) {
    if (allowed.allows(next)) return true;
    *refused_hop = next;
    return false;
  };

  auto answer = exchange(request);
  if (!answer) return fail(failure_text(answer.error(), request, *refused_hop));
  // Headers of one name are joined, as fetch's Headers shows them.
  Json headers = Json::object();
  for (const auto& [name, value] : answer->headers) {
    const std::string key = ascii::lowered(name);
    if (headers.contains(key)) {
      // "Vary: Accept" followed by "vary: Origin" becomes "vary" with "Accept, Origin", in the
      // order received.
      headers[key] = headers[key].get<std::string>() + ", " + value;
    } else {
      headers[key] = value;
    }
  }
  Json result = Json::object();
  result["status"] = answer->status;
  result["headers"] = std::move(headers);
  result["body"] = std::move(answer->body);
  return result;
}

void add_http_route(bridge::Registry& registry, const net::HttpsClient* client, AllowList allowed) {
  // Without a client the command is still registered. A request that passes the checks then fails
  // with kNoNetwork, while a refused address still gets its own message.
  Exchange exchange = client ? send_through(*client)
                             : Exchange([](const net::Request&) -> Result<net::Response> { return fail(kNoNetwork); });
  registry.add("http_fetch", bridge::RunsOn::Async,
               {bridge::string_arg("method"), bridge::string_arg("url"), bridge::object_arg("headers"),
                bridge::any_arg("body")},
               [allowed = std::move(allowed), exchange = std::move(exchange)](const Json& args) -> bridge::Answer {
                 return fetch(exchange, allowed, args);
               });
}

}  // namespace quorvel::http_route

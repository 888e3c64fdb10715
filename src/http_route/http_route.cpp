#include "http_route/http_route.h"

#include "common/ascii.h"

namespace quorvel::http_route {

Result<Json> fetch(const Exchange& exchange, const AllowList& allowed, const Json& args) {
  const std::string url = args.at("url").get<std::string>();
  if (Status ok = allowed.check(url); !ok) return fail(ok.error());

  FetchRequest request;
  request.method = args.at("method").get<std::string>();
  request.url = url;
  for (const auto& [name, value] : args.at("headers").items()) {
    if (!value.is_string()) return fail("the header " + name + " must be text");
    request.headers.emplace_back(name, value.get<std::string>());
  }
  const Json& body = args.at("body");
  if (body.is_string()) {
    request.body = body.get<std::string>();
  } else if (!body.is_null()) {
    return fail("the body must be text or null");
  }
  request.allow_redirect = [&allowed](const std::string& next) { return allowed.allows(next); };

  auto answer = exchange(request);
  if (!answer) return fail(answer.error());
  // Headers of one name are joined, as fetch's Headers shows them.
  Json headers = Json::object();
  for (const auto& [name, value] : answer->headers) {
    const std::string key = ascii::lowered(name);
    if (headers.contains(key)) {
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

void add_http_commands(bridge::Registry& registry, AllowList allowed, Exchange exchange) {
  registry.add("http_fetch", bridge::RunsOn::Async,
               {bridge::string_arg("method"), bridge::string_arg("url"), bridge::object_arg("headers"),
                bridge::any_arg("body")},
               [allowed = std::move(allowed), exchange = std::move(exchange)](const Json& args) -> bridge::Answer {
                 return fetch(exchange, allowed, args);
               });
}

}  // namespace quorvel::http_route

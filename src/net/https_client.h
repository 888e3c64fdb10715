#pragma once
// The program's one HTTPS client. Used by the updater (manifest, release download) and by
// the page's HTTP route.
//
//   auto client = net::make_https_client(net::client_options_for_build(system));  // once
//   net::Request request;
//   request.method = "POST";                       // any token; default "GET"
//   request.url = "https://app.example/api/v1/x";  // https only, else an error
//   request.headers = {{"Content-Type", "application/json"}};
//   request.body = R"({"a":1})";
//   request.limits.max_body_bytes = 1 << 20;       // see Limits for every default
//   request.allow_redirect = [](const std::string& url) { return on_allow_list(url); };
//   Result<net::Response> answer = client->send(request);
//   // ok: answer->status, answer->headers (final response, in order, names as sent),
//   //     answer->body, answer->url (after redirects). Any HTTP status is a success here;
//   //     judging it is the caller's business.
//   // error: one plain-English text (transport, TLS, time-out, size cap, redirect refusals).
//
//   // Downloads stream a 2xx body into `file` (created or truncated; removed on any
//   // failure or non-2xx answer, whose body then comes back in memory as with send()).
//   Result<net::Response> got = client->download(request, "/tmp/x.part", on_progress);
//
// Always (dev builds alone may also speak plain http to loopback hosts, see ClientOptions):
// TLS with peer and host verification, TLS 1.2 at least, no cookies, no .netrc,
// no automatic decompression (no Accept-Encoding is sent unless the caller sets one),
// connect / overall / stall time-outs, a body size cap, and redirects followed one hop at a
// time (https only, at most Limits::max_redirects, each hop offered to allow_redirect;
// 301/302 after POST and 303 become GET without a body; credentials, including an
// "apikey" header, are not carried to another origin). The request's stop token cancels a transfer in flight.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace quorvel::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Limits {
  long connect_timeout_ms = 15'000;
  // The whole exchange including redirects; 0 means no overall limit (downloads rely on
  // the stall limit instead).
  long total_timeout_ms = 60'000;
  // A transfer that moves no byte for this long fails. Counted in whole seconds.
  long stall_timeout_ms = 30'000;
  std::uint64_t max_body_bytes = 16u * 1024 * 1024;
  // 0: a redirect answer is returned as it is, not followed.
  int max_redirects = 5;
};

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  Limits limits;
  // Asked before each redirect is followed, with the absolute https URL; false refuses it.
  std::function<bool(const std::string& url)> allow_redirect;
  std::stop_token stop;
};

struct Response {
  long status = 0;
  Headers headers;
  std::string body;
  std::string url;  // the URL that answered, after redirects

  // The first header of that name, compared without letter case.
  std::optional<std::string> header(std::string_view name) const;
};

// Bytes received so far and the announced total (0 when the server did not say).
using Progress = std::function<void(std::uint64_t received, std::uint64_t total)>;

struct ClientOptions {
  // A PEM file of a test certificate authority. It is trusted for loopback hosts only
  // (127.0.0.1, ::1, localhost) and replaces the system's trust for them; every other host
  // keeps the system's trust. Only test builds set it (see client_options_for_build).
  std::optional<std::filesystem::path> loopback_test_ca;
  std::string user_agent = "quorvel";
  // Plain http to loopback hosts (127.0.0.1, ::1, localhost), for the stand-in web service
  // a developer runs; every other host stays https only. Only dev builds set it (see
  // client_options_for_build), so a shipped program never speaks plain http.
  bool plain_http_to_loopback = false;
};

// The client the program holds; thread-safe. Every implementation keeps the rules above:
// each runs its hops through walk_redirects (net/redirect_walk.h).
class HttpsClient {
 public:
  virtual ~HttpsClient() = default;

  virtual Result<Response> send(const Request& request) const = 0;
  virtual Result<Response> download(const Request& request, const std::filesystem::path& file,
                                    const Progress& progress = {}) const = 0;

  virtual const ClientOptions& options() const = 0;
};

// The build's client: libcurl on Linux (net/curl_https_client.cpp), WinHTTP on Windows
// (platform/windows/winhttp_client.cpp).
std::unique_ptr<HttpsClient> make_https_client(ClientOptions options = {});

// Fixed error texts callers and tests may recognise.
inline constexpr const char* kHttpsOnlyMessage = "Only https addresses are fetched";
inline constexpr const char* kInsecureRedirectMessage = "The server redirected to an address that is not https";
inline constexpr const char* kRedirectRefusedMessage = "The server redirected to an address that is not allowed";
inline constexpr const char* kCancelledMessage = "The request was cancelled";
inline constexpr const char* kBodyWithoutMethodMessage = "A GET or HEAD request cannot carry a body";

// The failure of an answer whose body passes Limits::max_body_bytes.
std::string body_too_large_message(std::uint64_t limit);

}  // namespace quorvel::net

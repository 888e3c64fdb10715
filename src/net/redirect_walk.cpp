/*
 * Carries one request from its first URL to a final answer, leaving each single exchange to the
 * caller's run_hop. walk_redirects checks the request, then loops over one Hop that it rewrites
 * after every followed redirect, so changes to method, body and headers last for the rest of the
 * walk. The small helpers classify statuses and headers, resolve Location values and word the
 * time-outs.
 */
#include "net/redirect_walk.h"

#include <chrono>

#include "common/ascii.h"

namespace quorvel::net {

std::string duration_text(long ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

std::string overall_timeout_text(long total_timeout_ms) {
  return "The request took longer than " + duration_text(total_timeout_ms);
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_success_status(long status) { return status >= 200 && status < 300; }

bool is_credential_header(std::string_view name) {
  for (const std::string_view credential : {"Authorization", "Cookie", "Proxy-Authorization", "apikey"}) {
    if (ascii::equal_ignoring_case(name, credential)) return true;
  }
  return false;
}

std::string resolve_location(const std::string& base, const std::string& location) {
  const std::size_t scheme_end = base.find("://");
  if (scheme_end == std::string::npos) return location;
  // A scheme of its own: absolute already.
  const std::size_t colon = location.find(':');
  if (colon != std::string::npos && location.find_first_of("/?#") > colon) return location;
  const std::string scheme = base.substr(0, scheme_end + 1);
  if (location.starts_with("//")) return scheme + location;
  const std::size_t path_start = base.find('/', scheme_end + 3);
  const std::string origin = base.substr(0, path_start);
  if (location.starts_with("/")) return origin + location;
  std::string path = path_start == std::string::npos ? "/" : base.substr(path_start);
  path = path.substr(0, path.find('#'));
  if (location.empty()) return origin + path;
  if (location.starts_with("#")) return origin + path + location;
  path = path.substr(0, path.find('?'));
  if (location.starts_with("?")) return origin + path + location;
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

Result<Response> walk_redirects(const ClientOptions& options, const Request& request, const HopRunner& run_hop) {
  using SteadyClock = std::chrono::steady_clock;
  Status valid = check_request(request);
  if (!valid) return fail(valid.error());
  auto target = parse_https_url(request.url, options.plain_http_to_loopback);
  if (!target) return fail(target.error());

  Hop hop{request.method, std::move(*target), request.headers, request.body, 0};
  const auto start = SteadyClock::now();
  for (int redirects = 0;; ++redirects) {
    if (request.stop.stop_requested()) return fail(kCancelledMessage);
    hop.remaining_ms = 0;
    if (request.limits.total_timeout_ms > 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
      hop.remaining_ms = request.limits.total_timeout_ms - static_cast<long>(spent);
      // A used-up limit must fail here, because a remaining_ms of 0 would tell the hop that there
      // is no limit.
      if (hop.remaining_ms <= 0) return fail(overall_timeout_text(request.limits.total_timeout_ms));
    }
    auto answer = run_hop(hop);
    if (!answer) return fail(answer.error());

    const long status = answer->status;
    if (!is_redirect_status(status) || request.limits.max_redirects == 0 || answer->location.empty()) {
      Response response = std::move(answer->response);
      response.url = hop.url.text;
      return response;
    }
    // Here redirects counts those already followed: with a limit of 5, the sixth request may still
    // be sent, but fails if it too answers with a redirect.
    if (redirects >= request.limits.max_redirects) {
      return fail("Too many redirects (more than " + std::to_string(request.limits.max_redirects) + ")");
    }
    auto next = parse_https_url(resolve_location(hop.url.text, answer->location), options.plain_http_to_loopback);
    if (!next) return fail(next.error() == kHttpsOnlyMessage ? std::string(kInsecureRedirectMessage) : next.error());
    if (request.allow_redirect && !request.allow_redirect(next->text)) return fail(kRedirectRefusedMessage);

    // 307 and 308 keep method and body, as do 301 and 302 for methods other than POST.
    if (status == 303 ? hop.method != "HEAD" : ((status == 301 || status == 302) && hop.method == "POST")) {
      hop.method = "GET";
      hop.body.clear();
      std::erase_if(hop.headers, [](const auto& h) {
        return ascii::equal_ignoring_case(h.first, "Content-Type") || ascii::equal_ignoring_case(h.first, "Content-Length");
      });
    }
    // Compared with the hop that just answered, so this must run before hop.url is replaced.
    // Dropped headers stay dropped, even if a later hop returns to the first origin.
    if (!same_origin(hop.url, *next)) {
      std::erase_if(hop.headers, [](const auto& h) { return is_credential_header(h.first); });
    }
    hop.url = std::move(*next);
  }
}

}  // namespace quorvel::net

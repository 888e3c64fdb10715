/*
 * Runs an HTTPS request on libcurl and follows redirects itself. Each hop gets a new handle and a
 * new Exchange, which the two callbacks fill while curl_easy_perform runs, so time-out and size
 * cap count afresh per hop. A redirect must pass the hop limit, the https check and the caller's
 * judge before the local copy of the request is rewritten for the next round.
 */
#include "http_route/curl_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "common/ascii.h"

namespace quorvel::http_route {
namespace {

struct Exchange {
  std::string body;
  Headers headers;
  std::uint64_t cap = 0;
  bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  // With a cap of 10 and 8 bytes held, 2 more are accepted and 3 are refused. libcurl reports the
  // short return as a write error, so the flag is what tells the caller the real reason.
  if (exchange->body.size() + bytes > exchange->cap) {
    exchange->too_large = true;
    return 0;  // ends the transfer
  }
  exchange->body.append(data, bytes);
  return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  // libcurl hands over one header line per call, not null-terminated. "Vary:  Accept" is stored as
  // "Vary" and "Accept"; the blank line at the end has no colon and is dropped.
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    exchange->headers.clear();  // a new answer (after a redirect or 100 Continue)
  } else if (const auto colon = line.find(':'); colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    value = first == std::string::npos ? "" : value.substr(first);
    exchange->headers.emplace_back(line.substr(0, colon), std::move(value));
  }
  return size * count;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string origin_of(const std::string& url) {
  const auto slash = url.find('/', 8);  // after "https://"
  return url.substr(0, slash);
}

bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

}  // namespace

Result<FetchAnswer> fetch_https(const FetchRequest& original) {
  FetchRequest request = original;
  for (int hop = 0;; ++hop) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return fail("the HTTP client could not start");
    CURL* c = curl.get();
    char error[CURL_ERROR_SIZE] = {};
    Exchange exchange;
    exchange.cap = request.max_answer_bytes;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Left to libcurl, redirects would be followed without asking allow_redirect.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeout_ms);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(request.timeout_ms, 15'000L));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "quorvel");
    // Stops an answer whose announced length is over the cap; on_body catches those that announce
    // none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_answer_bytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // A custom method name alone would leave libcurl waiting for a body that a HEAD answer never
    // has.
    if (request.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
      // The size must be set before COPYPOSTFIELDS, which otherwise measures the body with strlen
      // and would cut it at a zero byte.
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
      // Header lines are built here, so nothing in a name or value may end one early.
      if (name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
        return fail("the header " + name + " is not a valid HTTP header");
      }
      curl_slist* grown = curl_slist_append(headers.get(), (name + ": " + value).c_str());
      if (!grown) return fail("the HTTP client ran out of memory");
      // Appending to a non-empty list returns the same head, so reset without release would free
      // the list just extended. On failure the old list is still owned and gets freed.
      headers.release();
      headers.reset(grown);
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode result = curl_easy_perform(c);
    if (exchange.too_large || result == CURLE_FILESIZE_EXCEEDED) return fail(kAnswerTooLarge);
    if (result != CURLE_OK) return fail(error[0] ? std::string(error) : curl_easy_strerror(result));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    // A redirect status without a target is handed back as an ordinary answer.
    if (!is_redirect(status) || location == nullptr) {
      return FetchAnswer{status, std::move(exchange.headers), std::move(exchange.body)};
    }
    // With a limit of 5, hops 0 to 4 may redirect; a redirect from the sixth request fails.
    if (hop >= request.max_redirects) return fail("The server redirected too many times");
    // Copied because the text belongs to the curl handle, which is freed at the end of this round.
    const std::string next = location;
    if (next.rfind("https://", 0) != 0) return fail("The server redirected to an address that is not https");
    if (!request.allow_redirect || !request.allow_redirect(next)) {
      return fail("The server redirected to " + next + ", which quorvel does not fetch");
    }
    // 303, and 301/302 after POST, continue as GET without a body, as browsers do.
    if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
      request.method = "GET";
      request.body.clear();
    }
    if (origin_of(next) != origin_of(request.url)) {
      // Credentials stay with the origin they were meant for.
      std::erase_if(request.headers, [](const auto& header) {
        const std::string name = ascii::lowered(header.first);
        return name == "authorization" || name == "apikey" || name == "cookie";
      });
    }
    request.url = next;
  }
}

}  // namespace quorvel::http_route

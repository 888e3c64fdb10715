#pragma once
// A single HTTPS exchange for the page's route, on libcurl: https only, TLS verified, no
// cookies, a time-out, a cap on the answer's size, and redirects offered one hop at a time
// to a judge. Stands in until the program's shared HTTPS client takes its place.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace quorvel::http_route {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct FetchRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  std::uint64_t max_answer_bytes = 8u * 1024 * 1024;
  long timeout_ms = 30'000;
  int max_redirects = 5;
  // Asked before a redirect is followed; false refuses it.
  std::function<bool(const std::string& url)> allow_redirect;
};

struct FetchAnswer {
  long status = 0;
  Headers headers;  // of the final answer, in order
  std::string body;
};

inline constexpr char kAnswerTooLarge[] = "The answer is larger than quorvel accepts";

Result<FetchAnswer> fetch_https(const FetchRequest& request);

}  // namespace quorvel::http_route

// http_fetch between the page and the network: the allow list before anything is sent,
// the request as the page gave it, redirects judged by the same list, the answer's shape.

#include "http_route/http_route.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvel::http_route {
namespace {

const AllowList kAllowed({"https://app.vetnotes.test", "https://auth.vetnotes.test"});

struct RecordingExchange {
  std::optional<FetchRequest> sent;
  Result<FetchAnswer> answer = FetchAnswer{200, {{"Content-Type", "application/json"}}, R"({"ok":true})"};
  Exchange exchange() {
    return [this](const FetchRequest& request) {
      sent = request;
      return answer;
    };
  }
};

Json page_request(const std::string& url, Json body = nullptr) {
  return {{"method", "POST"},
          {"url", url},
          {"headers", {{"authorization", "Bearer t"}, {"content-type", "application/json"}}},
          {"body", std::move(body)}};
}

TEST(HttpRoute, AnAllowedRequestGoesOutAsThePageGaveIt) {
  RecordingExchange network;
  const auto answer = fetch(network.exchange(), kAllowed, page_request("https://app.vetnotes.test/api/v1/x", "{}"));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, (Json{{"status", 200}, {"headers", {{"content-type", "application/json"}}}, {"body", R"({"ok":true})"}}));
  ASSERT_TRUE(network.sent);
  EXPECT_EQ(network.sent->method, "POST");
  EXPECT_EQ(network.sent->url, "https://app.vetnotes.test/api/v1/x");
  EXPECT_EQ(network.sent->body, "{}");
  EXPECT_EQ(network.sent->headers,
            (Headers{{"authorization", "Bearer t"}, {"content-type", "application/json"}}));
  // Redirects are judged by the same list.
  EXPECT_TRUE(network.sent->allow_redirect("https://auth.vetnotes.test/next"));
  EXPECT_FALSE(network.sent->allow_redirect("https://evil.test/next"));
}

TEST(HttpRoute, ARefusedAddressIsNamedAndNothingIsSent) {
  for (const char* url : {"https://evil.test/", "http://app.vetnotes.test/api", "https://app.vetnotes.test.evil.test/"}) {
    RecordingExchange network;
    const auto answer = fetch(network.exchange(), kAllowed, page_request(url));
    ASSERT_FALSE(answer.ok()) << url;
    EXPECT_NE(answer.error().find(url), std::string::npos) << answer.error();
    EXPECT_FALSE(network.sent) << url;
  }
}

TEST(HttpRoute, FailuresAndOddAnswersReachThePageAsTheyAre) {
  RecordingExchange network;
  network.answer = fail(kAnswerTooLarge);
  auto answer = fetch(network.exchange(), kAllowed, page_request("https://app.vetnotes.test/big"));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), kAnswerTooLarge);

  network.answer = FetchAnswer{401, {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}, ""};
  answer = fetch(network.exchange(), kAllowed, page_request("https://auth.vetnotes.test/token"));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ((*answer)["status"], 401);
  EXPECT_EQ((*answer)["headers"]["set-cookie"], "a=1, b=2");

  answer = fetch(network.exchange(), kAllowed, page_request("https://app.vetnotes.test/x", 12));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "the body must be text or null");
}

TEST(HttpRoute, TheRealClientRefusesWhatIsNotHttpsBeforeConnecting) {
  FetchRequest request;
  request.url = "http://127.0.0.1:9/";
  const auto answer = fetch_https(request);
  ASSERT_FALSE(answer.ok());
  request.url = "https://127.0.0.1:9/";
  request.headers = {{"x-evil", "a\r\nHost: evil.test"}};
  const auto injected = fetch_https(request);
  ASSERT_FALSE(injected.ok());
  EXPECT_EQ(injected.error(), "the header x-evil is not a valid HTTP header");
}

}  // namespace
}  // namespace quorvel::http_route

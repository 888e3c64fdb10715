// http_fetch between the page and the network: the allow list before anything is sent,
// the request as the page gave it, redirects judged by the same list, the answer's shape;
// then the same route over the program's HTTPS client against a loopback server.

#include "http_route/http_route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "support/https_test_server.h"

namespace quorvel::http_route {
namespace {

using testing::HttpsTestServer;
using testing::ServerRequest;

// Shared by the tests that use a recorded exchange. Neither base has a path, so every well-formed
// path on these two https origins is permitted.
const AllowList kAllowed({"https://app.vetnotes.test", "https://auth.vetnotes.test"});

// Takes the place of the network: it keeps the last request handed to it and returns a preset
// answer. An empty sent therefore proves that fetch stopped before the exchange, which is how the
// refusal tests show that nothing went out.
struct RecordingExchange {
  std::optional<net::Request> sent;
  Result<net::Response> answer = net::Response{200, {{"Content-Type", "application/json"}}, R"({"ok":true})", ""};
  Exchange exchange() {
    // The returned function holds a pointer to this object, so the object must outlive every call
    // made through it. Since answer is read at call time, a test can replace it between fetches.
    return [this](const net::Request& request) {
      sent = request;
      return answer;
    };
  }
};

// Builds the argument object in the shape the page sends. Without a body argument the field is
// JSON null, which differs from an empty text.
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
  // The exchange answered with Content-Type, but the page gets content-type: header names are
  // lower-cased on the way back. The whole object is compared, so an extra field would fail too.
  EXPECT_EQ(*answer, (Json{{"status", 200}, {"headers", {{"content-type", "application/json"}}}, {"body", R"({"ok":true})"}}));
  ASSERT_TRUE(network.sent);
  EXPECT_EQ(network.sent->method, "POST");
  EXPECT_EQ(network.sent->url, "https://app.vetnotes.test/api/v1/x");
  EXPECT_EQ(network.sent->body, "{}");
  EXPECT_EQ(network.sent->headers,
            (net::Headers{{"authorization", "Bearer t"}, {"content-type", "application/json"}}));
  // The route sets the time limit itself; the page's request has no field for it.
  EXPECT_EQ(network.sent->limits.total_timeout_ms, kTimeoutMs);
  // Redirects are judged by the same list.
  EXPECT_TRUE(network.sent->allow_redirect("https://auth.vetnotes.test/next"));
  // The decision travels with the request as a callback, because redirect targets are known only
  // while the exchange is running.
  EXPECT_FALSE(network.sent->allow_redirect("https://evil.test/next"));
}

TEST(HttpRoute, ARefusedAddressIsNamedAndNothingIsSent) {
  // Three ways to miss the list: an unknown host, the right host over plain http, and a permitted
  // host used as the beginning of a longer one.
  for (const char* url : {"https://evil.test/", "http://app.vetnotes.test/api", "https://app.vetnotes.test.evil.test/"}) {
    RecordingExchange network;
    const auto answer = fetch(network.exchange(), kAllowed, page_request(url));
    ASSERT_FALSE(answer.ok()) << url;
    EXPECT_NE(answer.error().find(url), std::string::npos) << answer.error();
    EXPECT_FALSE(network.sent) << url;
  }
}

TEST(HttpRoute, HeadersThatFrameOrRouteTheRequestAreRefusedBeforeAnythingIsSent) {
  // The mixed spellings show that the match ignores case. Names starting with proxy- or sec- are
  // represented by several examples.
  for (const char* name : {"Host", "host", "Content-Length", "TRANSFER-ENCODING", "Connection", "Upgrade", "Expect",
                           "Keep-Alive", "TE", "Trailer", "Proxy-Authorization", "proxy-connection", "Sec-Fetch-Site",
                           "sec-websocket-key"}) {
    RecordingExchange network;
    Json request = page_request("https://app.vetnotes.test/api/v1/x", "{}");
    // The permitted address and valid body leave this header as the only possible reason for a
    // refusal.
    request["headers"][name] = "1";
    const auto answer = fetch(network.exchange(), kAllowed, request);
    ASSERT_FALSE(answer.ok()) << name;
    // The message repeats the name as the page spelled it, not in a lower-cased form.
    EXPECT_EQ(answer.error(), std::string("the page may not set the header ") + name);
    EXPECT_FALSE(network.sent) << name;
  }
  // Names that only look alike go out.
  for (const char* name : {"x-host", "hosts", "tee", "proxy", "second", "x-sec-token", "content-type"}) {
    RecordingExchange network;
    Json request = page_request("https://app.vetnotes.test/api/v1/x", "{}");
    // These names probe the edges of the match: "proxy" and "second" lack the hyphen of the
    // refused prefixes, and x-sec-token has sec- only in the middle. For content-type the
    // assignment replaces the value that page_request already set.
    request["headers"][name] = "1";
    EXPECT_TRUE(fetch(network.exchange(), kAllowed, request).ok()) << name;
    EXPECT_TRUE(network.sent) << name;
  }
}

TEST(HttpRoute, FailuresAndOddAnswersReachThePageAsTheyAre) {
  RecordingExchange network;
  // A failed exchange must come back with its text unchanged, as the page has nothing else to
  // show.
  network.answer = fail("Could not connect to app.vetnotes.test within 15 s");
  auto answer = fetch(network.exchange(), kAllowed, page_request("https://app.vetnotes.test/slow"));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Could not connect to app.vetnotes.test within 15 s");

  // A 401 is still an answer, so fetch succeeds and leaves the status to the page. The two cookie
  // headers differ only in case and are joined under one key with ", ", in the order they arrived.
  network.answer = net::Response{401, {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}, "", ""};
  answer = fetch(network.exchange(), kAllowed, page_request("https://auth.vetnotes.test/token"));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ((*answer)["status"], 401);
  EXPECT_EQ((*answer)["headers"]["set-cookie"], "a=1, b=2");

  // The body 12 is a JSON number. It is refused rather than turned into text, even though the
  // address is permitted.
  answer = fetch(network.exchange(), kAllowed, page_request("https://app.vetnotes.test/x", 12));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "the body must be text or null");
}

// The route over the program's HTTPS client, with a loopback server on its allow list under
// both of its names.
class HttpRouteOverTheNetwork : public ::testing::Test {
 protected:
  // The port is known only from the running server and is part of the origin, so a base without it
  // would not match.
  std::string origin(const std::string& host) const { return "https://" + host + ":" + std::to_string(server.port()); }

  // Does what the page would do, but with the real client as the exchange. The headers default to
  // an empty object and the body to null.
  Result<Json> page_fetch(const std::string& method, const std::string& url, Json headers = Json::object(),
                          Json body = nullptr) {
    return fetch(send_through(*client), allowed,
                 {{"method", method}, {"url", url}, {"headers", std::move(headers)}, {"body", std::move(body)}});
  }

  // Must stay declared before allowed: members are initialised in order of declaration, and
  // allowed calls origin(), which reads the server's port.
  HttpsTestServer server;
  // Given the test authority's certificate so that the loopback server's certificate can be
  // verified. The second value is the User-Agent that a later test looks for.
  const std::unique_ptr<net::HttpsClient> client =
      net::make_https_client(net::ClientOptions{testing::test_ca().ca_pem, "quorvel-test"});
  const AllowList allowed{{origin("127.0.0.1"), origin("localhost")}};
};

TEST_F(HttpRouteOverTheNetwork, AnswersOrRefusesWithThePagesTexts) {
  server.answer("/notes", 200, R"({"notes":[]})", {{"Content-Type", "application/json"}, {"X-Part", "1"}, {"x-part", "2"}});
  // One byte over the limit, while the next answer is exactly at it: together they pin the cap as
  // inclusive.
  server.answer("/big", 200, std::string(kMaxAnswerBytes + 1, 'n'));
  server.answer("/exactly-the-cap", 200, std::string(kMaxAnswerBytes, 'n'));
  server.redirect("/to-stranger", 302, "https://evil.test/steal");
  // Same host and port, but plain http. The expected text is the client's own message for an
  // insecure redirect, not the allow list's.
  server.redirect("/to-http", 302, "http://127.0.0.1:" + std::to_string(server.port()) + "/notes");
  // The same server under its other name. This is a different origin but a permitted one, so the
  // redirect is followed.
  server.redirect("/to-other-name", 307, origin("localhost") + "/notes");

  const struct {
    std::string path;
    std::optional<long> status;  // else the error below
    std::string error;
  } cases[] = {
      {"/notes", 200, ""},
      {"/to-other-name", 200, ""},
      {"/exactly-the-cap", 200, ""},
      {"/big", std::nullopt, kAnswerTooLarge},
      {"/to-stranger", std::nullopt, "The server redirected to https://evil.test/steal, which quorvel does not fetch"},
      {"/to-http", std::nullopt, net::kInsecureRedirectMessage},
  };
  for (const auto& c : cases) {
    const auto answer = page_fetch("GET", server.url(c.path));
    // Success must coincide with an expected status; the message prints the unexpected answer or
    // error, whichever there is.
    ASSERT_EQ(answer.ok(), c.status.has_value()) << c.path << ": " << (answer ? answer->dump() : answer.error());
    if (!c.status) {
      EXPECT_EQ(answer.error(), c.error) << c.path;
      continue;
    }
    EXPECT_EQ((*answer)["status"], *c.status) << c.path;
  }
  const auto notes = page_fetch("GET", server.url("/notes"));
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_EQ((*notes)["body"], R"({"notes":[]})");
  EXPECT_EQ((*notes)["headers"]["content-type"], "application/json");
  // The server sent X-Part and x-part separately; the page sees one lower-cased name with both
  // values in order.
  EXPECT_EQ((*notes)["headers"]["x-part"], "1, 2");
  // The refused hops were never asked for.
  for (const ServerRequest& seen : server.requests()) EXPECT_NE(seen.target, "/steal");
}

TEST_F(HttpRouteOverTheNetwork, SendsThePagesHeadersInOrderAndKeepsCredentialsWithTheirOrigin) {
  server.answer("/token", 200, "{}");
  server.redirect("/same-origin", 307, "/token");
  server.redirect("/other-origin", 307, origin("localhost") + "/token");
  const Json headers = {{"x-first", "1"},
                        {"authorization", "Bearer secret"},
                        {"apikey", "public-key"},
                        {"cookie", "a=b"},
                        {"content-type", "application/json"},
                        {"x-last", "2"}};

  const struct {
    std::string path;
    bool credentials_kept;
  } cases[] = {{"/token", true}, {"/same-origin", true}, {"/other-origin", false}};
  for (const auto& c : cases) {
    const auto answer = page_fetch("POST", server.url(c.path), headers, R"({"grant":"password"})");
    ASSERT_TRUE(answer) << c.path << ": " << answer.error();
    // After a redirect the server has logged both hops; the last entry is the one that reached
    // /token.
    const ServerRequest seen = server.requests().back();
    EXPECT_EQ(seen.target, "/token") << c.path;
    EXPECT_EQ(seen.method, "POST") << c.path;
    EXPECT_EQ(seen.body, R"({"grant":"password"})") << c.path;
    EXPECT_EQ(seen.header("content-type"), "application/json") << c.path;
    for (const char* credential : {"authorization", "apikey", "cookie"}) {
      // Being empty must be the opposite of being kept, so one line checks both directions: with
      // credentials_kept false, each of the three headers has to be absent.
      EXPECT_EQ(seen.header(credential).empty(), !c.credentials_kept) << c.path << " " << credential;
    }
    auto position = [&seen](std::string_view name) {
      return std::find_if(seen.headers.begin(), seen.headers.end(),
                          [name](const auto& header) { return header.first == name; });
    };
    ASSERT_NE(position("x-first"), seen.headers.end()) << c.path;
    // Needed before comparing positions: a missing x-last would yield end(), which lies behind
    // x-first, and the order check would pass wrongly.
    ASSERT_NE(position("x-last"), seen.headers.end()) << c.path;
    EXPECT_LT(position("x-first"), position("x-last")) << c.path;
  }
}

TEST_F(HttpRouteOverTheNetwork, ALineBreakInAHeaderIsRefusedBeforeConnecting) {
  server.answer("/", 200, "");
  // Covers both CR LF and a lone LF, since either could begin a new header line. The error names
  // the header but does not repeat its value.
  for (const Json& headers : {Json{{"x-evil", "a\r\nHost: evil.test"}}, Json{{"x-evil", "a\nX-Injected: 1"}}}) {
    const auto answer = page_fetch("GET", server.url("/"), headers);
    ASSERT_FALSE(answer) << headers;
    EXPECT_EQ(answer.error(), "The value of the header x-evil is not valid");
  }
  EXPECT_TRUE(server.requests().empty());
}

// http_fetch as the page calls it: through the registry, on the async runtime.
bridge::Answer call_http_fetch(const net::HttpsClient* client, const AllowList& allowed, const std::string& url) {
  // Declared before the registry, which is built on it and so is destroyed first.
  bridge::AsyncRuntime runtime;
  bridge::Registry registry(runtime);
  add_http_route(registry, client, allowed);
  // Shared with the callback, because after a timeout this function returns while the answer may
  // still arrive; a promise on the stack would be gone by then.
  auto answered = std::make_shared<std::promise<bridge::Answer>>();
  registry.dispatch("http_fetch", {{"method", "GET"}, {"url", url}, {"headers", Json::object()}, {"body", nullptr}},
                    [answered](bridge::Answer answer) { answered->set_value(std::move(answer)); });
  // Taking the future after dispatch is fine even if the answer is already there, as the promise's
  // shared state keeps it.
  auto future = answered->get_future();
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return fail("no answer");
  runtime.shutdown();
  return future.get();
}

TEST_F(HttpRouteOverTheNetwork, TheRegisteredCommandSendsThroughTheClientItWasGiven) {
  server.answer("/notes", 200, "listed");
  const auto answer = call_http_fetch(client.get(), allowed, server.url("/notes"));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["body"], "listed");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "quorvel-test");

  // A desktop without system services has no client: the page is told, nothing is sent.
  const auto without = call_http_fetch(nullptr, allowed, server.url("/notes"));
  ASSERT_FALSE(without);
  EXPECT_EQ(without.error(), kNoNetwork);
  // Still the one request from the first call, so the call without a client reached nothing.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace quorvel::http_route

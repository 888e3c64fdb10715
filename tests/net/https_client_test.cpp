/*
 * Exercises the HTTPS client against real local servers, from plain answers through refusals,
 * redirects, size and time limits to cancelling and downloads. Most tests script paths on a
 * server, send requests through a client that trusts the test authority, and then look at both the
 * answer and what the server recorded. A result that converts to false carries an error text,
 * while an HTTP status such as 404 or 410 still counts as an answer. The server's record is what
 * proves that something was not sent, since the client's answer alone could not show it.
 */
#include "net/https_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "net/request_rules.h"
#include "support/https_test_server.h"
#include "support/temp_folder.h"

namespace quorvel::net {
namespace {

using testing::HttpsTestServer;
using testing::ServerRequest;

// Trusts the test authority that signs the local server's certificate and leaves plain http
// switched off, so it behaves like a build that speaks https only.
std::unique_ptr<HttpsClient> trusting_client() {
  return make_https_client(ClientOptions{testing::test_ca().ca_pem, "quorvel-test"});
}

// Leaves the method and the limits at the defaults of Request; callers override just the field
// their case is about.
Request get(std::string url) {
  Request request;
  request.url = std::move(url);
  return request;
}

// The stand-in web service as a dev build reaches it: plain http on 127.0.0.1.
struct PlainHttpServer {
  // The server member is declared below but is already constructed when this body runs, so the
  // paths can be registered here.
  PlainHttpServer() {
    for (const char* path : {"/", "/auth/v1/token", "/landed"}) server.answer(path, 200, "plain");
  }
  HttpsTestServer server{testing::Transport::PlainHttp};
};

TEST(HttpsClient, AnswersStatusHeadersAndBodyAndSendsNoCookies) {
  HttpsTestServer server;
  server.answer("/hello", 200, "hi there", {{"X-Thing", "one"}, {"Set-Cookie", "a=b"}});
  server.answer("/missing-here", 404, "no such note");
  const auto client = trusting_client();

  auto first = client->send(get(server.url("/hello?x=1")));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, "hi there");
  // Looking the header up in lower case, although the server sent X-Thing, shows that names are
  // matched without regard to case.
  EXPECT_EQ(first->header("x-thing"), "one");
  EXPECT_EQ(first->url, server.url("/hello?x=1"));

  // A server error is an answer, not a failure; and the cookie it was given is not sent back.
  auto second = client->send(get(server.url("/missing-here")));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->status, 404);
  EXPECT_EQ(second->body, "no such note");

  // The server keeps requests in the order they arrived, so index 0 is the first call and index 1
  // the one that would have carried the cookie.
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/hello?x=1");
  EXPECT_EQ(seen[0].header("User-Agent"), "quorvel-test");
  EXPECT_EQ(seen[1].header("Cookie"), "");
  // No compressed form is asked for, so the body compared above is the server's bytes as they were
  // sent. A header that was not sent reads as an empty string here.
  EXPECT_EQ(seen[0].header("Accept-Encoding"), "");
}

TEST(HttpsClient, SendsTheMethodHeadersAndBodyAsGiven) {
  HttpsTestServer server;
  server.answer("/api", 201, "{}");
  const auto client = trusting_client();
  const struct {
    std::string method;
    Headers headers;
    std::string body;
    std::string content_type;
  } cases[] = {
      {"POST", {{"Content-Type", "application/json"}, {"Authorization", "Bearer t"}}, R"({"a":1})", "application/json"},
      // No Content-Type unless the caller gives one.
      {"PUT", {}, "raw", ""},
      {"DELETE", {}, "", ""},
      {"PATCH", {{"X-Empty", ""}}, "p", ""},
  };
  for (const auto& c : cases) {
    Request request = get(server.url("/api"));
    request.method = c.method;
    request.headers = c.headers;
    request.body = c.body;
    auto answer = client->send(request);
    ASSERT_TRUE(answer) << c.method << ": " << answer.error();
    EXPECT_EQ(answer->status, 201);
    // Requests go out one after another, so the last recorded one belongs to the row being
    // checked.
    const ServerRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.body) << c.method;
    EXPECT_EQ(seen.header("Content-Type"), c.content_type) << c.method;
    for (const auto& [name, value] : c.headers) EXPECT_EQ(seen.header(name), value) << c.method << " " << name;
  }
}

// The rows cover schemes other than https, malformed methods, line breaks smuggled into header
// names or values, and bodies on methods that are sent without one. A line break let through would
// end the header early and start a second one.
TEST(HttpsClient, RefusesWhatItMustNotSendBeforeAnyConnection) {
  HttpsTestServer server;
  const auto client = trusting_client();
  const struct {
    std::string method;
    std::string url;
    Headers headers;
    std::string error;
    std::string body = "";
  } cases[] = {
      {"GET", "http://127.0.0.1:" + std::to_string(server.port()) + "/", {}, kHttpsOnlyMessage},
      {"GET", "ftp://127.0.0.1/x", {}, kHttpsOnlyMessage},
      {"GET", "file:///etc/passwd", {}, kHttpsOnlyMessage},
      {"GET", "no scheme at all", {}, ""},
      {"GET x", server.url("/"), {}, "The request method is not valid"},
      {"", server.url("/"), {}, "The request method is not valid"},
      {"GET", server.url("/"), {{"X-A\r\nX-B", "1"}}, "The header name \"X-A\r\nX-B\" is not valid"},
      {"GET", server.url("/"), {{"X-A", "1\r\nX-Injected: 2"}}, "The value of the header X-A is not valid"},
      // Sent without one, so a body would be lost.
      {"GET", server.url("/"), {}, kBodyWithoutMethodMessage, "lost"},
      {"HEAD", server.url("/"), {}, kBodyWithoutMethodMessage, "lost"},
  };
  for (const auto& c : cases) {
    Request request = get(c.url);
    request.method = c.method;
    request.headers = c.headers;
    request.body = c.body;
    auto answer = client->send(request);
    ASSERT_FALSE(answer) << c.url;
    // A row with no error text demands a refusal but leaves its wording open.
    if (!c.error.empty()) {
      EXPECT_EQ(answer.error(), c.error);
    }
  }
  // Checked once after the loop: a single recorded request would mean that some row was refused
  // too late.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpsClient, SpeaksPlainHttpOnlyToLoopbackAndOnlyWhenItsBuildAllowsIt) {
  PlainHttpServer stand_in;
  HttpsTestServer& plain = stand_in.server;
  HttpsTestServer server;
  server.redirect("/to-plain", 302, plain.url("/landed"));
  server.redirect("/to-plain-elsewhere", 302, "http://10.0.0.1/x");
  ClientOptions dev{testing::test_ca().ca_pem, "quorvel-dev"};
  // This one flag separates the client below from the refused one; both trust the same test
  // authority.
  dev.plain_http_to_loopback = true;

  // Every build but dev: refused before any connection.
  auto refused = trusting_client()->send(get(plain.url("/")));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kHttpsOnlyMessage);
  EXPECT_TRUE(plain.requests().empty());

  const auto client = make_https_client(dev);
  auto answered = client->send(get(plain.url("/auth/v1/token")));
  ASSERT_TRUE(answered) << answered.error();
  EXPECT_EQ(answered->status, 200);
  EXPECT_EQ(answered->body, "plain");
  // Asserted before indexing, since reading element 0 of an empty list would be undefined. The
  // refused attempt above must not have added an entry.
  ASSERT_EQ(plain.requests().size(), 1u);
  EXPECT_EQ(plain.requests()[0].method, "GET");
  EXPECT_EQ(plain.requests()[0].target, "/auth/v1/token");

  // Other hosts stay https only, also as a redirect's target.
  for (const std::string url : {"http://10.0.0.1/", "http://example.com/"}) {
    auto elsewhere = client->send(get(url));
    ASSERT_FALSE(elsewhere) << url;
    EXPECT_EQ(elsewhere.error(), kHttpsOnlyMessage) << url;
  }
  // The first hop is valid https, so the refusal comes from checking the redirect's target and has
  // its own message, different from that of a direct request.
  auto redirected_away = client->send(get(server.url("/to-plain-elsewhere")));
  ASSERT_FALSE(redirected_away);
  EXPECT_EQ(redirected_away.error(), kInsecureRedirectMessage);

  // https to http on loopback is another origin: the credentials stay behind.
  Request with_token = get(server.url("/to-plain"));
  with_token.headers = {{"Authorization", "Bearer secret"}};
  auto landed = client->send(with_token);
  ASSERT_TRUE(landed) << landed.error();
  EXPECT_EQ(landed->body, "plain");
  // One request came from the direct call and one from this redirect, so index 1 is the landed
  // hop.
  ASSERT_EQ(plain.requests().size(), 2u);
  EXPECT_EQ(plain.requests()[1].method, "GET");
  EXPECT_EQ(plain.requests()[1].target, "/landed");
  EXPECT_EQ(plain.requests()[1].header("Authorization"), "");
}

TEST(HttpsClient, VerifiesTheServerCertificate) {
  HttpsTestServer server;
  server.answer("/", 200, "ok");
  // The system's trust does not know the test authority; another authority proves nothing.
  for (const auto& options : {ClientOptions{}, ClientOptions{testing::test_ca().stranger_ca_pem, "q"}}) {
    // The default options trust just the system's authorities, and the second set trusts a
    // different test authority. Both must fail at the handshake stage, before the registered
    // answer matters.
    auto answer = make_https_client(options)->send(get(server.url("/")));
    ASSERT_FALSE(answer);
    // Looks for one word so that the rest of the wording may vary.
    EXPECT_NE(answer.error().find("certificate"), std::string::npos) << answer.error();
  }
  // The name "localhost" is on the certificate too.
  auto by_name = trusting_client()->send(get("https://localhost:" + std::to_string(server.port()) + "/"));
  ASSERT_TRUE(by_name) << by_name.error();
  EXPECT_EQ(by_name->body, "ok");
}

TEST(HttpsClient, TheTestAuthorityVouchesForLoopbackOnly) {
  const struct {
    std::string host;
    bool loopback;
  } cases[] = {{"127.0.0.1", true}, {"[::1]", true},           {"localhost", true},
               {"LocalHost", true}, {"127.0.0.2", false},       {"localhost.example", false},
               {"example.com", false}, {"10.0.0.1", false}};
  for (const auto& c : cases) EXPECT_EQ(is_loopback_host(c.host), c.loopback) << c.host;
}

TEST(HttpsClient, FollowsRedirectsOneCheckedHopAtATime) {
  HttpsTestServer server;
  // Same server and port under another host name, which is enough to make it a different origin.
  const std::string other_origin = "https://localhost:" + std::to_string(server.port());
  server.answer("/final", 200, "arrived");
  server.redirect("/relative", 302, "/final");
  server.redirect("/absolute", 301, server.url("/final"));
  server.redirect("/to-http", 302, "http://127.0.0.1:" + std::to_string(server.port()) + "/final");
  server.redirect("/loop", 302, "/loop");
  // Leads to /relative and from there to /final, so it takes two redirects: a limit of 2 arrives
  // and a limit of 1 fails.
  server.redirect("/two", 307, "/relative");
  server.redirect("/elsewhere", 302, other_origin + "/final");
  const auto client = trusting_client();

  const struct {
    std::string path;
    int max_redirects;
    std::string body_or_error;
    bool ok;
  } cases[] = {
      {"/relative", 5, "arrived", true},
      {"/absolute", 5, "arrived", true},
      {"/two", 2, "arrived", true},
      {"/two", 1, "Too many redirects (more than 1)", false},
      {"/loop", 3, "Too many redirects (more than 3)", false},
      {"/to-http", 5, kInsecureRedirectMessage, false},
      // Not followed: the redirect itself is the answer.
      {"/relative", 0, "moved", true},
  };
  for (const auto& c : cases) {
    Request request = get(server.url(c.path));
    request.limits.max_redirects = c.max_redirects;
    auto answer = client->send(request);
    // The outcome is asserted first because the next line reads either the body or the error
    // depending on it.
    ASSERT_EQ(answer.ok(), c.ok) << c.path << " " << (answer ? answer->body : answer.error());
    EXPECT_EQ(answer ? answer->body : answer.error(), c.body_or_error) << c.path;
  }

  // Each hop is offered to the caller, who may refuse it.
  std::vector<std::string> offered;
  Request guarded = get(server.url("/elsewhere"));
  guarded.allow_redirect = [&offered](const std::string& url) {
    offered.push_back(url);
    return url.starts_with("https://127.0.0.1:");
  };
  auto refused = client->send(guarded);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kRedirectRefusedMessage);
  EXPECT_EQ(offered, std::vector<std::string>{other_origin + "/final"});
}

TEST(HttpsClient, RedirectsChangeTheMethodAndDropCredentialsLikeBrowsers) {
  HttpsTestServer server;
  const std::string other_origin = "https://localhost:" + std::to_string(server.port());
  server.answer("/final", 200, "done");
  server.redirect("/see-other", 303, "/final");
  server.redirect("/temporary", 307, "/final");
  server.redirect("/cross", 307, other_origin + "/final");
  const auto client = trusting_client();

  // 303 turns the POST into a GET and drops the body, while 307 repeats both. Credentials depend
  // on the origin and not on the status: the same 307 keeps them on the same host and loses them
  // when the host name changes. The apikey header counts as a credential just like Authorization.
  const struct {
    std::string path;
    std::string method_after, body_after, authorization_after, apikey_after;
  } cases[] = {
      {"/see-other", "GET", "", "Bearer secret", "key"},
      {"/temporary", "POST", "payload", "Bearer secret", "key"},
      {"/cross", "POST", "payload", "", ""},
  };
  for (const auto& c : cases) {
    Request request = get(server.url(c.path));
    request.method = "POST";
    request.body = "payload";
    request.headers = {{"Authorization", "Bearer secret"}, {"apikey", "key"}, {"Content-Type", "text/plain"}};
    auto answer = client->send(request);
    ASSERT_TRUE(answer) << c.path << ": " << answer.error();
    // The last recorded request is the one after the redirect; the original POST comes before it.
    const ServerRequest last = server.requests().back();
    EXPECT_EQ(last.target, "/final");
    EXPECT_EQ(last.method, c.method_after) << c.path;
    EXPECT_EQ(last.body, c.body_after) << c.path;
    EXPECT_EQ(last.header("Authorization"), c.authorization_after) << c.path;
    EXPECT_EQ(last.header("apikey"), c.apikey_after) << c.path;
  }
}

TEST(HttpsClient, CapsTheBodyAndNamesTheLimit) {
  HttpsTestServer server;
  server.answer("/announced", 200, std::string(2000, 'a'));
  // No length announced: the body ends when the connection closes.
  server.unannounced("/unannounced", 20, 100);
  server.answer("/exact", 200, std::string(1000, 'c'));
  const auto client = trusting_client();
  // With an announced length the client could refuse from the header alone; without one it has to
  // count while reading. Both ways must end in the same message.
  for (const std::string path : {"/announced", "/unannounced"}) {
    Request request = get(server.url(path));
    request.limits.max_body_bytes = 1000;
    auto answer = client->send(request);
    ASSERT_FALSE(answer) << path;
    EXPECT_EQ(answer.error(), "The response is larger than the limit of 1000 bytes");
  }
  Request exact = get(server.url("/exact"));
  // The limit is inclusive: a body of exactly 1000 bytes passes, and just a larger one fails.
  exact.limits.max_body_bytes = 1000;
  auto answer = client->send(exact);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->body.size(), 1000u);
}

TEST(HttpsClient, TimeOutsEndStalledAndSlowTransfers) {
  HttpsTestServer server;
  server.stall("/stall");
  server.trickle("/trickle", 100, 200);
  const auto client = trusting_client();

  Request stalled = get(server.url("/stall"));
  // Given in milliseconds but reported in seconds, so 1000 appears as "1 s" in the message. The
  // overall limit below is reported in milliseconds.
  stalled.limits.stall_timeout_ms = 1000;
  const auto start = std::chrono::steady_clock::now();
  auto answer = client->send(stalled);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "The transfer stalled: nothing arrived for 1 s");
  // The bound is far above the 1 s limit so that a busy machine does not fail the test, yet low
  // enough to show that the stall limit ended the transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  // Bytes keep coming, so only the overall limit ends it.
  Request slow = get(server.url("/trickle"));
  slow.limits.total_timeout_ms = 1500;
  // Kept longer than the overall limit, so the stall check cannot be what ends this request.
  slow.limits.stall_timeout_ms = 5000;
  answer = client->send(slow);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "The request took longer than 1500 ms");
}

TEST(HttpsClient, ATruncatedOrRefusedTransferFails) {
  HttpsTestServer server;
  server.truncated("/cut", 100, 10);
  const auto client = trusting_client();
  auto cut = client->send(get(server.url("/cut")));
  ASSERT_FALSE(cut);
  // Checks that there is some message without fixing its text.
  EXPECT_FALSE(cut.error().empty());

  // The address is taken while the server still runs; after the stop nothing listens on that port,
  // and the connection is refused.
  const std::string closed_port_url = server.url("/");
  server.stop();
  auto refused = client->send(get(closed_port_url));
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
}

TEST(HttpsClient, ACancelledRequestEndsPromptly) {
  HttpsTestServer server;
  server.stall("/stall");
  const auto client = trusting_client();
  std::stop_source stop;
  Request request = get(server.url("/stall"));
  request.stop = stop.get_token();
  std::thread canceller([&stop] {
    // The pause gives the request time to reach the stalled path, so the stop normally arrives in
    // the middle of a transfer and not before it starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  auto answer = client->send(request);
  // Must come before the assertion. ASSERT_FALSE returns from the test on failure, and destroying
  // a thread that is still joinable would terminate the whole program.
  canceller.join();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), kCancelledMessage);
}

TEST(HttpsClient, DownloadsStreamSuccessToTheFileAndLeaveNothingOtherwise) {
  HttpsTestServer server;
  const std::string payload(300'000, 'r');
  server.answer("/release.tar.gz", 200, payload);
  server.answer("/empty", 200, "");
  server.answer("/gone", 410, "gone away");
  server.truncated("/cut", 5000, 100);
  testing::TempFolder folder;
  const auto file = folder / "download.part";
  const auto client = trusting_client();

  std::uint64_t last_received = 0, last_total = 0;
  // The callback overwrites both counters on each call, so what remains is the last report:
  // received and total must both equal the 300,000 bytes of the payload.
  auto got = client->download(get(server.url("/release.tar.gz")), file,
                             [&](std::uint64_t received, std::uint64_t total) {
                               last_received = received;
                               last_total = total;
                             });
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->status, 200);
  // On success the bytes go to the file, so the body in the answer stays empty.
  EXPECT_TRUE(got->body.empty());
  EXPECT_EQ(testing::read_file(file), payload);
  EXPECT_EQ(last_received, payload.size());
  EXPECT_EQ(last_total, payload.size());

  // Reuses the path that still holds the large payload; reading back an empty file shows that old
  // content is replaced even when nothing arrives.
  got = client->download(get(server.url("/empty")), file);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(testing::read_file(file), "");

  got = client->download(get(server.url("/gone")), file);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->status, 410);
  // An error page is kept in the answer's body instead of the file, so a caller cannot mistake it
  // for the download. The file left by the previous step has to be gone as well.
  EXPECT_EQ(got->body, "gone away");
  EXPECT_FALSE(std::filesystem::exists(file));

  // Puts a file in place first, so the checks below show that a failed download removes older
  // content too. The first failing request already deletes it; the second starts with no file.
  testing::write_file(file, "older bytes");
  Request capped = get(server.url("/release.tar.gz"));
  capped.limits.max_body_bytes = 1000;
  // One transfer breaks off early and the other exceeds its size limit. Both may have received
  // some bytes by then, and no partial file may remain.
  for (const Request& failing : {get(server.url("/cut")), capped}) {
    got = client->download(failing, file);
    ASSERT_FALSE(got) << failing.url;
    EXPECT_FALSE(std::filesystem::exists(file)) << failing.url;
  }
}

}  // namespace
}  // namespace quorvel::net

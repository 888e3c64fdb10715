#pragma once
// A loopback HTTPS server for tests, with its own certificate authority made at test time
// by the openssl program (nothing secret is committed). Routes are scripted per test:
// fixed answers, redirects, a stall, a body cut short.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "support/temp_folder.h"

namespace quorvel::testing {

// A certificate authority and a server certificate for 127.0.0.1 and localhost, made once
// per test run in a temporary folder.
struct TestCa {
  std::filesystem::path ca_pem;
  std::filesystem::path server_pem;
  std::filesystem::path server_key;
  // Another authority that signed nothing the server presents.
  std::filesystem::path stranger_ca_pem;
};
const TestCa& test_ca();

struct ServerRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // "" when absent
  std::string header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (ascii::equal_ignoring_case(key, name)) return value;
    }
    return "";
  }
};

// One accepted connection: a route writes raw bytes to it.
class ServerConnection {
 public:
  virtual ~ServerConnection() = default;
  virtual bool write(std::string_view bytes) = 0;
  // Returns when the server stops (or after `ms`, when given).
  virtual void hold(long ms = -1) = 0;
};

#ifndef _WIN32
using Route = std::function<void(const ServerRequest&, ServerConnection&)>;
#endif

// How the server speaks: TLS with the test authority's certificate, or plain http (the
// stand-in web service as dev builds reach it).
enum class Transport { Https, PlainHttp };

// On Linux the server runs inside the test program. The Windows tests (under Wine) drive
// the same server in a Linux helper process (quorvel-https-test-server, see
// support/windows/remote_https_test_server.cpp), so routes there are the fixed kinds below.
class HttpsTestServer {
 public:
  explicit HttpsTestServer(Transport transport = Transport::Https);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // "https://127.0.0.1:<port>" + path ("http://" for plain http)
  std::string url(std::string_view path) const;
  int port() const { return port_; }

#ifndef _WIN32
  void route(const std::string& path, Route route);
#endif
  // A complete answer with Content-Length.
  void answer(const std::string& path, int status, std::string body,
              std::vector<std::pair<std::string, std::string>> headers = {});
  void redirect(const std::string& path, int status, const std::string& location);
  // Sends the head and `sent` bytes of a body announced as `announced` bytes, then closes.
  void truncated(const std::string& path, std::size_t announced, std::size_t sent);
  // Accepts the request and never answers.
  void stall(const std::string& path);
  // 200 without Content-Length: `chunks` writes of `chunk_size` bytes, then the connection closes.
  void unannounced(const std::string& path, int chunks, std::size_t chunk_size);
  // 200 announcing `bytes` bytes, sent one at a time `interval_ms` apart.
  void trickle(const std::string& path, int bytes, long interval_ms);

  std::vector<ServerRequest> requests() const;

  void stop();

 private:
  Transport transport_;
  int port_ = 0;
#ifdef _WIN32
  int id_ = 0;  // the server's number in the helper process
#else
  void accept_loop();
  void serve(int socket);

  int listener_ = -1;
  void* ssl_context_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::map<std::string, Route> routes_;
  std::vector<ServerRequest> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
#endif
};

// The head of an answer: status line, the headers given, Content-Length and Connection: close.
std::string response_head(int status, std::size_t content_length,
                          const std::vector<std::pair<std::string, std::string>>& headers = {});

}  // namespace quorvel::testing

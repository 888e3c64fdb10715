#include "support/https_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "common/ascii.h"

namespace quorvel::testing {
namespace {

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("test CA setup failed: " + command);
  }
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Makes a self-signed certificate and its key, `name`.pem and `name`.key. With -nodes the key has
// no passphrase, so openssl does not stop to ask for one.
void make_ca(const std::filesystem::path& folder, const std::string& name, const std::string& subject) {
  run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=" +
      subject + "' -keyout " + quoted(folder / (name + ".key")) + " -out " + quoted(folder / (name + ".pem")));
}

TestCa make_test_ca() {
  static TempFolder folder;  // lives as long as the test program
  const auto& dir = folder.path();
  make_ca(dir, "ca", "quorvel test CA");
  make_ca(dir, "stranger", "quorvel stranger CA");
  run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1' -keyout " +
      quoted(dir / "server.key") + " -out " + quoted(dir / "server.csr"));
  // "127.0.0.1" also as a DNS name: Wine's certificate name check reads only DNS names (the
  // Windows tests run under Wine); a client that checks IP names still sees IP:127.0.0.1.
  write_file(dir / "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  run("openssl x509 -req -in " + quoted(dir / "server.csr") + " -CA " + quoted(dir / "ca.pem") + " -CAkey " +
      quoted(dir / "ca.key") + " -CAcreateserial -days 2 -extfile " + quoted(dir / "server.ext") + " -out " +
      quoted(dir / "server.pem"));
  // The values fill TestCa by position, so their order must follow the order of its fields: three
  // of the same type swapped would still compile.
  return TestCa{dir / "ca.pem", dir / "server.pem", dir / "server.key", dir / "stranger.pem"};
}

// One connection's bytes: through TLS when `ssl` is set, else straight on the socket.
struct Stream {
  SSL* ssl = nullptr;
  int socket = -1;

  int read(char* buffer, int size) const {
    if (ssl) return SSL_read(ssl, buffer, size);
    return static_cast<int>(::read(socket, buffer, static_cast<std::size_t>(size)));
  }
  int write(const char* data, int size) const {
    if (ssl) return SSL_write(ssl, data, size);
    // MSG_NOSIGNAL covers only this plain path. SSL_write has no such flag and relies on SIGPIPE
    // being ignored, which the server's constructor arranges.
    return static_cast<int>(::send(socket, data, static_cast<std::size_t>(size), MSG_NOSIGNAL));
  }
};

class StreamConnection final : public ServerConnection {
 public:
  // Holds references to the server's own mutex, condition and flag, so it must not outlive the
  // server; stop() ensures this by joining the connection threads.
  StreamConnection(Stream stream, std::mutex& mutex, std::condition_variable& stopped, const bool& stopping)
      : stream_(stream), mutex_(mutex), stopped_(stopped), stopping_(stopping) {}

  bool write(std::string_view bytes) override {
    // A single write may take only part of the bytes. Empty input returns true without touching
    // the stream. False means that the client is gone, which routes with a loop use to end early.
    while (!bytes.empty()) {
      const int written = stream_.write(bytes.data(), static_cast<int>(bytes.size()));
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  void hold(long ms) override {
    std::unique_lock lock(mutex_);
    // The flag is tested under the mutex before sleeping, so a stop() that came just before is not
    // missed, and a spurious wake-up goes back to sleep.
    if (ms < 0) {
      stopped_.wait(lock, [this] { return stopping_; });
    } else {
      stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    }
  }

 private:
  Stream stream_;
  std::mutex& mutex_;
  std::condition_variable& stopped_;
  const bool& stopping_;
};

// Reads until the blank line that ends the head, then as much body as Content-Length announces.
// Returns false when the client closes, fails or times out first; such a request is neither
// recorded nor answered.
bool read_request(const Stream& stream, ServerRequest& request) {
  std::string data;
  char buffer[4096];
  std::size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const int got = stream.read(buffer, sizeof buffer);
    if (got <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  const std::string head = data.substr(0, head_end);
  std::size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  const auto first_space = request_line.find(' ');
  const auto second_space = request_line.find(' ', first_space + 1);
  request.method = request_line.substr(0, first_space);
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
  // 4: "/a?b=1".
  request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
  while (line_end != std::string::npos && line_end < head.size()) {
    const std::size_t start = line_end + 2;
    // `head` lacks the final line break, so the last header finds none: it runs to the end of
    // `head`, and npos ends the loop.
    line_end = head.find("\r\n", start);
    const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    request.headers.emplace_back(line.substr(0, colon), value);
  }
  // The reads above may already have taken some of the body, so those bytes count towards the
  // wanted length.
  request.body = data.substr(head_end + 4);
  const std::string length = request.header("Content-Length");
  const std::size_t wanted = length.empty() ? 0 : std::stoul(length);
  while (request.body.size() < wanted) {
    const int got = stream.read(buffer, sizeof buffer);
    if (got <= 0) return false;
    request.body.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

// The first caller makes the files and later ones share them. Initialisation of a local static is
// thread-safe, and is tried again if it threw.
const TestCa& test_ca() {
  static const TestCa ca = make_test_ca();
  return ca;
}

std::string response_head(int status, std::size_t content_length,
                          const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " Test\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + std::to_string(content_length) + "\r\nConnection: close\r\n\r\n";
  return head;
}

HttpsTestServer::HttpsTestServer(Transport transport) : transport_(transport) {
  // A client that hangs up mid-answer must fail our write, not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  if (transport_ == Transport::Https) {
    const TestCa& ca = test_ca();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_chain_file(context, ca.server_pem.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, ca.server_key.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("test server: TLS setup failed");
    }
    ssl_context_ = context;
  }

  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // With the port left at 0 the system picks a free one, which getsockname then reports, so
  // servers can run side by side.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("test server: cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  // Started last, because the thread uses the listener and the TLS context at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpsTestServer::~HttpsTestServer() {
  // The connection threads use the TLS context, so they must have ended before it is freed. For
  // plain http it is null, which SSL_CTX_free accepts.
  stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(ssl_context_));
}

std::string HttpsTestServer::url(std::string_view path) const {
  const char* scheme = transport_ == Transport::Https ? "https" : "http";
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpsTestServer::route(const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

void HttpsTestServer::answer(const std::string& path, int status, std::string body,
                             std::vector<std::pair<std::string, std::string>> headers) {
  route(path, [status, body = std::move(body), headers = std::move(headers)](const ServerRequest& request,
                                                                            ServerConnection& connection) {
    connection.write(response_head(status, body.size(), headers));
    // A HEAD answer still announces the full length but carries no body.
    if (request.method != "HEAD") connection.write(body);
  });
}

void HttpsTestServer::redirect(const std::string& path, int status, const std::string& location) {
  answer(path, status, "moved", {{"Location", location}});
}

void HttpsTestServer::truncated(const std::string& path, std::size_t announced, std::size_t sent) {
  route(path, [announced, sent](const ServerRequest&, ServerConnection& connection) {
    // With announced 100 and sent 10, the client is left waiting for 90 bytes when the connection
    // closes.
    connection.write(response_head(200, announced));
    connection.write(std::string(sent, 'x'));
  });
}

void HttpsTestServer::stall(const std::string& path) {
  route(path, [](const ServerRequest&, ServerConnection& connection) { connection.hold(); });
}

void HttpsTestServer::unannounced(const std::string& path, int chunks, std::size_t chunk_size) {
  route(path, [chunks, chunk_size](const ServerRequest&, ServerConnection& connection) {
    connection.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    for (int i = 0; i < chunks; ++i) {
      if (!connection.write(std::string(chunk_size, 'b'))) return;
    }
  });
}

void HttpsTestServer::trickle(const std::string& path, int bytes, long interval_ms) {
  // 10 bytes at 200 ms take about 2 seconds, as the pause also follows the last byte. Once the
  // server stops, hold returns at once and the rest goes out without pauses.
  route(path, [bytes, interval_ms](const ServerRequest&, ServerConnection& connection) {
    connection.write(response_head(200, static_cast<std::size_t>(bytes)));
    for (int i = 0; i < bytes; ++i) {
      if (!connection.write("x")) return;
      connection.hold(interval_ms);
    }
  });
}

std::vector<ServerRequest> HttpsTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpsTestServer::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  // Wakes the routes in hold(). The acceptor is joined first, so that no thread can be added to
  // `connections_` while the loop below joins them.
  stopped_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& connection : connections_) connection.join();
  if (listener_ >= 0) ::close(listener_);
}

void HttpsTestServer::accept_loop() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    pollfd waiting{listener_, POLLIN, 0};
    // Nothing wakes this poll when the server stops, so its 50 ms limit is what brings the loop
    // back to the flag.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, socket] { serve(socket); });
  }
}

void HttpsTestServer::serve(int socket) {
  // A client that never finishes its handshake or request must not keep stop() waiting.
  timeval limit{5, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  SSL* ssl = nullptr;
  if (ssl_context_) {
    ssl = SSL_new(static_cast<SSL_CTX*>(ssl_context_));
    SSL_set_fd(ssl, socket);
  }
  const Stream stream{ssl, socket};
  ServerRequest request;
  if ((!ssl || SSL_accept(ssl) == 1) && read_request(stream, request)) {
    // The route is copied and the lock released before it runs: hold() takes the same mutex, and
    // other connections need it meanwhile.
    Route route;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      // Routes match without the query: "/a?b=1" finds "/a". With no '?', npos keeps the whole
      // target.
      const std::string path = request.target.substr(0, request.target.find('?'));
      if (const auto found = routes_.find(path); found != routes_.end()) route = found->second;
    }
    StreamConnection connection(stream, mutex_, stopped_, stopping_);
    if (route) {
      route(request, connection);
    } else {
      connection.write(response_head(404, 9) + "not found");
    }
    if (ssl) SSL_shutdown(ssl);
  }
  if (ssl) SSL_free(ssl);
  ::close(socket);
}

}  // namespace quorvel::testing

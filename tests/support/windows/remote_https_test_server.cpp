// HttpsTestServer for the Windows tests under Wine: the server runs in the Linux helper
// quorvel-https-test-server (support/https_server/remote_main.cpp), started once per test
// program through Wine's launching of Unix programs and driven over a loopback control
// connection. Clients of test builds trust the test authority it makes for loopback
// hosts (ClientOptions::loopback_test_ca), as on Linux.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "common/ascii.h"
#include "support/https_test_server.h"
#include "support/minisign_tool.h"

namespace quorvel::testing {
namespace {

using Json = nlohmann::json;

// Wine maps the Unix root to drive Z:.
std::filesystem::path windows_path(const std::string& unix_path) {
  // Expects an absolute Unix path: "/tmp/a.port" becomes "Z:\tmp\a.port".
  std::string text = "Z:" + unix_path;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// The one link to the helper process. Requests and replies are single lines of JSON in strict
// turn, so a reply needs no tag to match it to its request.
class Helper {
 public:
  static Helper& get() {
    // Made on first use, so a program that needs no server starts no helper. If the constructor
    // throws, the next call tries again from the start.
    static Helper helper;
    return helper;
  }

  Json call(const Json& request) {
    // Held from the first byte sent until the reply is read; otherwise two threads could mix their
    // lines or take each other's replies.
    std::lock_guard lock(mutex_);
    // dump() escapes line breaks inside strings, so the only raw line break is the one that ends
    // the request.
    const std::string line = request.dump() + "\n";
    // send may take only part of the line, so the loop goes on from the first unsent byte.
    for (std::size_t sent = 0; sent < line.size();) {
      const int wrote = ::send(control_, line.data() + sent, static_cast<int>(line.size() - sent), 0);
      if (wrote <= 0) throw std::runtime_error("test server helper: the control connection broke");
      sent += static_cast<std::size_t>(wrote);
    }
    std::size_t end;
    // A reply may come in pieces, so bytes collect in pending_ until a line break shows up. A
    // reply of 100,000 bytes, for example, takes at least two reads of this buffer.
    while ((end = pending_.find('\n')) == std::string::npos) {
      char buffer[65536];
      const int got = ::recv(control_, buffer, sizeof buffer, 0);
      if (got <= 0) throw std::runtime_error("test server helper: the control connection closed");
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
    Json reply = Json::parse(pending_.substr(0, end));
    pending_.erase(0, end + 1);
    // Helper errors become exceptions here, so callers read the reply's fields without looking for
    // one.
    if (reply.contains("error")) throw std::runtime_error("test server helper: " + reply["error"].get<std::string>());
    return reply;
  }

 private:
  Helper() {
    const char* program = std::getenv("QUORVEL_TEST_SERVER_PROGRAM");
    if (!program || !*program) {
      throw std::runtime_error("QUORVEL_TEST_SERVER_PROGRAM names no Linux quorvel-https-test-server");
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // Process id and tick count keep test programs that run side by side from sharing a port file.
    const std::string port_file = "/tmp/quorvel-test-server-" + std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(GetTickCount64()) + ".port";
    // The program is given by its Windows path for CreateProcessW, but the port file keeps its
    // Unix form, because the Linux helper receives that argument.
    std::wstring command = L"\"" + windows_path(program).wstring() + L"\" " +
                           std::filesystem::path(port_file).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      throw std::runtime_error("test server helper: cannot start " + std::string(program));
    }
    // Closing these handles does not end the helper; its life hangs on the control connection.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    int port = 0;
    // Waits up to 300 times 50 ms, about 15 s, for the port. A file that is missing or still empty
    // fails the read and counts as not ready.
    for (int i = 0; i < 300 && port == 0; ++i) {
      std::ifstream in(windows_path(port_file));
      if (!(in >> port)) {
        port = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    std::error_code ignored;
    // Runs after a timeout too; the error_code overload keeps a failed removal from throwing.
    std::filesystem::remove(windows_path(port_file), ignored);
    if (port == 0) throw std::runtime_error("test server helper: no control port");
    control_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(control_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("test server helper: cannot connect to its control port");
    }
  }
  // Closing the control connection ends the helper and its servers.
  ~Helper() { ::closesocket(control_); }

  std::mutex mutex_;
  SOCKET control_ = INVALID_SOCKET;
  std::string pending_;
};

// The helper answers with Unix paths, which this side can open only through the drive mapping.
TestCa make_test_ca() {
  const Json paths = Helper::get().call({{"op", "ca"}});
  TestCa ca;
  ca.ca_pem = windows_path(paths["ca"]);
  ca.stranger_ca_pem = windows_path(paths["stranger"]);
  return ca;
}

}  // namespace

// The arguments reach the Linux side unchanged, so file names among them must already be Unix
// paths, as minisign_path returns them.
int run_minisign(const std::vector<std::string>& args) {
  return Helper::get().call({{"op", "minisign"}, {"args", args}})["status"];
}

std::string minisign_path(const std::filesystem::path& path) {
  // Wine's own export; the file need not exist yet.
  using ToUnix = char*(CDECL*)(const wchar_t*);
  // Looked up at run time because Windows' own kernel32 has no such export; there the pointer is
  // null and the call throws.
  static const auto to_unix =
      reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!to_unix) throw std::runtime_error("not running under Wine: no Unix file names");
  char* unix_name = to_unix(std::filesystem::absolute(path).wstring().c_str());
  if (!unix_name) throw std::runtime_error("no Unix name for " + path.string());
  std::string text(unix_name);
  // The name lives on the process heap and is the caller's to free, so it is copied into text
  // first.
  HeapFree(GetProcessHeap(), 0, unix_name);
  return text;
}

const TestCa& test_ca() {
  static const TestCa ca = make_test_ca();
  return ca;
}

HttpsTestServer::HttpsTestServer(Transport transport) : transport_(transport) {
  test_ca();
  const Json started = Helper::get().call({{"op", "start"}, {"plain", transport == Transport::PlainHttp}});
  // The id tells this server apart from others on the shared connection. Zero is kept to mean
  // stopped.
  id_ = started["id"];
  port_ = started["port"];
}

HttpsTestServer::~HttpsTestServer() { stop(); }

std::string HttpsTestServer::url(std::string_view path) const {
  const char* scheme = transport_ == Transport::Https ? "https" : "http";
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// The body travels as a JSON string, so it must be valid UTF-8; dump() throws on other bytes.
// Headers travel as an array of pairs, which keeps their order and repeated names.
void HttpsTestServer::answer(const std::string& path, int status, std::string body,
                             std::vector<std::pair<std::string, std::string>> headers) {
  Helper::get().call(
      {{"op", "answer"}, {"id", id_}, {"path", path}, {"status", status}, {"body", body}, {"headers", headers}});
}

void HttpsTestServer::redirect(const std::string& path, int status, const std::string& location) {
  Helper::get().call({{"op", "redirect"}, {"id", id_}, {"path", path}, {"status", status}, {"location", location}});
}

void HttpsTestServer::truncated(const std::string& path, std::size_t announced, std::size_t sent) {
  Helper::get().call({{"op", "truncated"}, {"id", id_}, {"path", path}, {"announced", announced}, {"sent", sent}});
}

void HttpsTestServer::stall(const std::string& path) {
  Helper::get().call({{"op", "stall"}, {"id", id_}, {"path", path}});
}

void HttpsTestServer::unannounced(const std::string& path, int chunks, std::size_t chunk_size) {
  Helper::get().call({{"op", "unannounced"}, {"id", id_}, {"path", path}, {"chunks", chunks}, {"size", chunk_size}});
}

void HttpsTestServer::trickle(const std::string& path, int bytes, long interval_ms) {
  Helper::get().call({{"op", "trickle"}, {"id", id_}, {"path", path}, {"bytes", bytes}, {"interval_ms", interval_ms}});
}

// Asks the helper anew on each call, so the result is a copy that later requests do not change.
std::vector<ServerRequest> HttpsTestServer::requests() const {
  const Json reply = Helper::get().call({{"op", "requests"}, {"id", id_}});
  std::vector<ServerRequest> requests;
  for (const Json& item : reply["requests"]) {
    ServerRequest request;
    request.method = item["method"];
    request.target = item["target"];
    request.headers = item["headers"].get<std::vector<std::pair<std::string, std::string>>>();
    request.body = item["body"];
    requests.push_back(std::move(request));
  }
  return requests;
}

void HttpsTestServer::stop() {
  // Lets the destructor follow an explicit stop() without sending a second request for the same
  // id.
  if (id_ == 0) return;
  Helper::get().call({{"op", "stop"}, {"id", id_}});
  id_ = 0;
}

}  // namespace quorvel::testing

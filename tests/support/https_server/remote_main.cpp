// quorvel-https-test-server: the tests' loopback HTTPS server (support/https_test_server.h)
// in a process of its own, for the Windows tests under Wine, where no TLS server can run
// inside the test program. It listens for one control connection on 127.0.0.1, writes that
// port to the file named by its argument, and then takes one JSON request per line:
//   {"op":"ca"}                                  -> {"ca":PEM path,"stranger":PEM path}
//   {"op":"start","plain":bool}                  -> {"id":N,"port":P}
//   {"op":"answer","id","path","status","body","headers":[[name,value],...]}
//   {"op":"redirect","id","path","status","location"}
//   {"op":"truncated","id","path","announced","sent"}   {"op":"stall","id","path"}
//   {"op":"unannounced","id","path","chunks","size"}     {"op":"trickle","id","path","bytes","interval_ms"}
//   {"op":"requests","id"}                       -> {"requests":[{method,target,headers,body},...]}
//   {"op":"stop","id"}
//   {"op":"minisign","args":[...]}               -> {"status":exit status of the minisign program}
// Every answer is one line, {"error":text} when the request failed. The process ends when
// the control connection closes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "support/https_test_server.h"

namespace {

using quorvel::testing::HttpsTestServer;
using Json = nlohmann::json;

// The minisign program with `args` (no shell), its output dropped; its exit status.
int run_minisign(const std::vector<std::string>& args) {
  // The pointers in argv point into `program` and `copies`, so both must stay unchanged until
  // execvp. The copies are needed because execvp takes writable char pointers while `args` is
  // const.
  std::vector<char*> argv;
  std::string program = "minisign";
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Standard input goes to /dev/null too, so a program that asks a question reads end of file
    // instead of waiting for a person.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp("minisign", argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  // 127 means that execvp failed in the child; a child ended by a signal gives -1, as a failed
  // fork does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Carries out one parsed request and returns its answer. Requests that need no server are handled
// first; the rest must name a known "id". A missing field, a wrong type or an unknown id throws,
// which main turns into an error line, so the process goes on serving.
Json handle(std::map<int, std::unique_ptr<HttpsTestServer>>& servers, int& next_id, const Json& call) {
  const std::string op = call.at("op");
  if (op == "ca") {
    const auto& ca = quorvel::testing::test_ca();
    return {{"ca", ca.ca_pem.string()}, {"stranger", ca.stranger_ca_pem.string()}};
  }
  if (op == "minisign") return {{"status", run_minisign(call.at("args").get<std::vector<std::string>>())}};
  if (op == "start") {
    const auto transport = call.value("plain", false) ? quorvel::testing::Transport::PlainHttp
                                                      : quorvel::testing::Transport::Https;
    // Numbers start at 1 and are not used again after a stop. The right side of the assignment
    // below runs before servers[id] adds its entry, so a constructor that throws uses up a number
    // but leaves no null server in the map.
    const int id = next_id++;
    servers[id] = std::make_unique<HttpsTestServer>(transport);
    return {{"id", id}, {"port", servers[id]->port()}};
  }
  const auto found = servers.find(call.at("id").get<int>());
  if (found == servers.end()) throw std::runtime_error("no such server");
  HttpsTestServer& server = *found->second;
  if (op == "answer") {
    server.answer(call.at("path"), call.at("status"), call.at("body"),
                  call.at("headers").get<std::vector<std::pair<std::string, std::string>>>());
  } else if (op == "redirect") {
    server.redirect(call.at("path"), call.at("status"), call.at("location"));
  } else if (op == "truncated") {
    server.truncated(call.at("path"), call.at("announced"), call.at("sent"));
  } else if (op == "stall") {
    server.stall(call.at("path"));
  } else if (op == "unannounced") {
    server.unannounced(call.at("path"), call.at("chunks"), call.at("size"));
  } else if (op == "trickle") {
    server.trickle(call.at("path"), call.at("bytes"), call.at("interval_ms"));
  } else if (op == "requests") {
    // Made as an array from the start, so a server that has seen no request answers [] and not
    // null.
    Json list = Json::array();
    for (const auto& request : server.requests()) {
      list.push_back({{"method", request.method}, {"target", request.target}, {"headers", request.headers},
                      {"body", request.body}});
    }
    return {{"requests", list}};
  } else if (op == "stop") {
    // Destroying the server joins its threads, so the answer to "stop" goes out after its held
    // connections have ended.
    servers.erase(found);
  } else {
    throw std::runtime_error("unknown op " + op);
  }
  return Json::object();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quorvel-https-test-server PORT-FILE\n";
    return 2;
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::cerr << "quorvel-https-test-server: cannot listen on loopback\n";
    return 1;
  }
  {
    // The port is written under another name and then renamed, so whoever waits for the file never
    // finds it empty or half written. The unnamed stream closes at the end of its statement,
    // before the rename.
    const std::string temporary = std::string(argv[1]) + ".part";
    std::ofstream(temporary) << ntohs(address.sin_port) << "\n";
    std::rename(temporary.c_str(), argv[1]);
  }
  const int control = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  if (control < 0) return 1;

  std::map<int, std::unique_ptr<HttpsTestServer>> servers;
  int next_id = 1;
  // A read can end in the middle of a line or bring several. Whole lines are answered in order,
  // and the rest stays here until the next read completes it.
  std::string pending;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(control, buffer, sizeof buffer);
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      Json reply;
      try {
        reply = handle(servers, next_id, Json::parse(line));
      } catch (const std::exception& error) {
        reply = {{"error", error.what()}};
      }
      // dump without indentation escapes line feeds inside strings, which keeps the answer on one
      // line. Recorded request bodies may hold bytes that are not UTF-8: `replace` substitutes
      // them, where the default handler would throw, and out here no catch would stop it.
      const std::string text = reply.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
      for (std::size_t sent = 0; sent < text.size();) {
        const ssize_t wrote = ::write(control, text.data() + sent, text.size() - sent);
        if (wrote <= 0) return 1;
        sent += static_cast<std::size_t>(wrote);
      }
    }
  }
  ::close(control);
  return 0;
}

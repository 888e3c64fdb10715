// The libcurl client of the Linux build: one hop per libcurl transfer, redirects walked by
// net/redirect_walk.h.
#include "net/https_client.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "common/ascii.h"
#include "common/curl_library.h"
#include "net/redirect_walk.h"
#include "net/request_rules.h"

namespace quorvel::net {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Handles exist only once the library has loaded.
struct EasyDeleter {
  void operator()(CURL* easy) const { (*curl::library())->easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { (*curl::library())->slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Drops the result of fclose, so perform takes a finished download out of the pointer and closes
// it by hand.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// What one hop collects while libcurl runs it.
struct Transfer {
  const curl::Library* curl = nullptr;
  CURL* easy = nullptr;
  const Request* request = nullptr;
  const Progress* progress = nullptr;
  const std::filesystem::path* file_path = nullptr;  // set for downloads
  std::uint64_t cap = 0;
  std::uint64_t received = 0;
  long stall_ms = 0;

  Headers headers;
  std::string body;
  std::unique_ptr<std::FILE, FileCloser> file;
  // Stays false when no body byte arrives; perform uses that to create the file of an empty
  // download.
  bool sink_chosen = false;

  // Set by the callbacks just before they abort. libcurl's own code would not tell these causes
  // apart, so hop_outcome reads them.
  bool over_cap = false;
  bool stalled = false;
  bool cancelled = false;
  std::string write_error;

  // Stall clock: starts once the TLS session stands, restarts whenever a byte moves.
  bool connected = false;
  SteadyClock::time_point last_movement{};
  // No real count is -1, so the first look after the handshake counts as movement.
  curl_off_t last_down = -1, last_up = -1;
};

long response_code(const curl::Library& curl, CURL* easy) {
  long code = 0;
  curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// Decides at the first body byte where the body goes: a download's 2xx body to its file,
// everything else to memory.
bool choose_sink(Transfer& hop) {
  hop.sink_chosen = true;
  // Returning true without a file sends the body to memory, as for a redirect or an error answer
  // to a download.
  if (!hop.file_path || !is_success_status(response_code(*hop.curl, hop.easy))) return true;
  hop.file.reset(std::fopen(hop.file_path->c_str(), "wb"));
  if (!hop.file) {
    hop.write_error = "Could not write " + hop.file_path->string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// A return other than the full byte count makes libcurl abort the transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& hop = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (!hop.sink_chosen && !choose_sink(hop)) return 0;
  // Tested before anything is stored: with a cap of 100 and 90 received, a chunk of 16 is refused
  // whole, while one of 10 still fits.
  if (hop.received + bytes > hop.cap) {
    hop.over_cap = true;
    return 0;
  }
  hop.received += bytes;
  if (hop.file) {
    if (std::fwrite(data, 1, bytes, hop.file.get()) != bytes) {
      hop.write_error = "Could not write " + hop.file_path->string() + ": " + std::strerror(errno);
      return 0;
    }
  } else {
    hop.body.append(data, bytes);
  }
  return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& hop = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Each status line starts a new header block (interim 1xx answers come first).
  if (line.starts_with("HTTP/")) {
    hop.headers.clear();
    return bytes;
  }
  const auto colon = line.find(':');
  // Lines without a name, among them the blank line closing a block, are skipped but reported as
  // consumed; a smaller count would abort.
  if (colon == std::string_view::npos || colon == 0) return bytes;
  auto trim = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
  };
  hop.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  return bytes;
}

// libcurl calls this regularly during a transfer, even an idle one, which is how a stop request or
// a stall is noticed. A nonzero return aborts.
int on_progress(void* user, curl_off_t down_total, curl_off_t down_now, curl_off_t, curl_off_t up_now) {
  auto& hop = *static_cast<Transfer*>(user);
  if (hop.request->stop.stop_requested()) {
    hop.cancelled = true;
    return 1;
  }
  const auto now = SteadyClock::now();
  if (!hop.connected) {
    curl_off_t handshake_done = 0;
    hop.curl->easy_getinfo(hop.easy, CURLINFO_APPCONNECT_TIME_T, &handshake_done);
    if (handshake_done == 0) return 0;  // still connecting: the connect time-out rules
    hop.connected = true;
    // The time spent connecting does not count towards the stall.
    hop.last_movement = now;
  }
  // Bytes in either direction count, so a slow upload with no answer yet is not a stall.
  if (down_now != hop.last_down || up_now != hop.last_up) {
    hop.last_down = down_now;
    hop.last_up = up_now;
    hop.last_movement = now;
    // Bodies kept in memory, such as redirect pages, are not reported; an unknown total is passed
    // as 0.
    if (hop.progress && *hop.progress && hop.file) {
      (*hop.progress)(static_cast<std::uint64_t>(down_now),
                      static_cast<std::uint64_t>(down_total > 0 ? down_total : 0));
    }
  } else if (hop.stall_ms > 0 && now - hop.last_movement >= std::chrono::milliseconds(hop.stall_ms)) {
    hop.stalled = true;
    return 1;
  }
  return 0;
}

// Carries one request through its hops. It holds only references and pointers, so the caller's
// options, request, path and progress must outlive run.
class Exchange {
 public:
  Exchange(const ClientOptions& options, const Request& request, const std::filesystem::path* file,
           const Progress* progress)
      : options_(options), request_(request), file_(file), progress_(progress) {}

  Result<Response> run() {
    // Each hop gets a fresh handle and Transfer, so headers, byte counts and flags do not carry
    // over from one to the next.
    return walk_redirects(options_, request_, [this](const Hop& hop) {
      return perform(hop.method, hop.url, hop.headers, hop.body, hop.remaining_ms);
    });
  }

 private:
  bool trusts_test_ca(const UrlParts& url) const {
    return options_.loopback_test_ca.has_value() && is_loopback_host(url.host);
  }

  Result<HopAnswer> perform(const std::string& method, const UrlParts& url, const Headers& headers,
                            const std::string& body, long remaining_ms) {
    auto loaded = curl::library();
    if (!loaded) return fail(loaded.error());
    const curl::Library& curl = **loaded;
    Easy easy(curl.easy_init());
    if (!easy) return fail("Could not start an HTTPS request");
    CURL* e = easy.get();

    Transfer hop;
    hop.curl = &curl;
    hop.easy = e;
    hop.request = &request_;
    hop.progress = progress_;
    hop.file_path = file_;
    hop.cap = request_.limits.max_body_bytes;
    hop.stall_ms = request_.limits.stall_timeout_ms;

    char error_text[CURL_ERROR_SIZE] = {};
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
    curl.easy_setopt(e, CURLOPT_URL, url.text.c_str());
    // Exactly the scheme the URL was checked for: http only where it was allowed.
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, url.scheme.c_str());
    curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, url.scheme.c_str());
    // Redirects come back as ordinary answers, so that walk_redirects decides on the next address.
    curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for time-outs, which do not mix with several threads.
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl.easy_setopt(e, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    if (trusts_test_ca(url)) {
      // The file replaces the default bundle and the null path drops the default directory, so
      // such a hop accepts only the authorities in this file.
      curl.easy_setopt(e, CURLOPT_CAINFO, options_.loopback_test_ca->c_str());
      curl.easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl.easy_setopt(e, CURLOPT_USERAGENT, options_.user_agent.c_str());
    curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, request_.limits.connect_timeout_ms);
    if (remaining_ms > 0) curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, remaining_ms);
    // Refuses early when the server announces a larger size; on_body catches bodies whose length
    // is not announced.
    curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(hop.cap));

    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, &hop);
    curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl.easy_setopt(e, CURLOPT_HEADERDATA, &hop);
    // Without this libcurl does not call on_progress, and neither cancelling nor stall detection
    // would work.
    curl.easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl.easy_setopt(e, CURLOPT_XFERINFODATA, &hop);

    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) list = curl.slist_append(list, (name + ": " + value).c_str());
    auto has_header = [&headers](std::string_view name) {
      for (const auto& h : headers) {
        if (ascii::equal_ignoring_case(h.first, name)) return true;
      }
      return false;
    };
    // libcurl adds these on its own for bodies; the caller's request says what is sent.
    if (!has_header("Content-Type")) list = curl.slist_append(list, "Content-Type:");
    // A name with a colon and no value tells libcurl to leave that header out.
    list = curl.slist_append(list, "Expect:");
    // libcurl keeps only the pointer, so the list must live until the transfer is over.
    HeaderList header_list(list);
    curl.easy_setopt(e, CURLOPT_HTTPHEADER, list);

    if (method == "GET") {
      curl.easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
      // A HEAD answer may announce a length but carries no body; without this libcurl would wait
      // for one.
      curl.easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
      curl.easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
      // An empty POST, PUT or PATCH still sends a body of length 0, while a DELETE without a body
      // sends none.
      if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
        curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // libcurl does not copy this, so body must stay unchanged until easy_perform returns. The
        // explicit size lets it contain zero bytes.
        curl.easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
      }
    }

    const CURLcode code = curl.easy_perform(e);
    const long status = response_code(curl, e);
    // For an empty body on_body has nothing to store and no sink was chosen, so the file is
    // created here.
    if (code == CURLE_OK && file_ && is_success_status(status) && !hop.sink_chosen && !choose_sink(hop)) {
      return fail(hop.write_error);
    }
    curl_off_t handshake_done = 0;
    curl.easy_getinfo(e, CURLINFO_APPCONNECT_TIME_T, &handshake_done);
    Status finished = hop_outcome(code, hop, url, handshake_done > 0, error_text);
    if (finished && hop.file) {
      // Taken from the closer because buffered data may fail to reach the disk only at flush or
      // close, as on a full disk.
      std::FILE* file = hop.file.release();
      const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
      const int saved_errno = errno;
      const bool closed = std::fclose(file) == 0;
      if (!flushed || !closed) {
        finished = fail("Could not write " + file_->string() + ": " + std::strerror(flushed ? errno : saved_errno));
      }
    }
    if (!finished) {
      hop.file.reset();
      if (file_) {
        // The non-throwing overload: the file may not exist, and the transfer's own error is the
        // one to report.
        std::error_code ignored;
        std::filesystem::remove(*file_, ignored);
      }
      return fail(finished.error());
    }
    // A non-2xx download answer leaves no file behind.
    if (file_ && !is_success_status(status)) {
      std::error_code ignored;
      std::filesystem::remove(*file_, ignored);
    }

    HopAnswer result;
    result.status = status;
    if (is_redirect_status(status)) {
      char* location = nullptr;
      // libcurl resolves a relative Location against the hop's URL. The string belongs to the
      // handle, so it is copied before the handle goes.
      curl.easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
      if (location) result.location = location;
    }
    result.response.status = status;
    result.response.headers = std::move(hop.headers);
    result.response.body = std::move(hop.body);
    return result;
  }

  // Causes recorded by the callbacks come before the generic codes, because an aborting callback
  // yields only a write or abort error from libcurl.
  Status hop_outcome(CURLcode code, const Transfer& hop, const UrlParts& url, bool connected,
                     const char* error_text) const {
    if (code == CURLE_OK) return Status::success();
    if (hop.cancelled) return fail(kCancelledMessage);
    if (!hop.write_error.empty()) return fail(hop.write_error);
    if (hop.over_cap || code == CURLE_FILESIZE_EXCEEDED) {
      return fail(body_too_large_message(hop.cap));
    }
    if (hop.stalled) {
      return fail("The transfer stalled: nothing arrived for " + duration_text(request_.limits.stall_timeout_ms));
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
      if (!connected) {
        return fail("Could not connect to " + url.host + " within " +
                    duration_text(request_.limits.connect_timeout_ms));
      }
      return fail(overall_timeout_text(request_.limits.total_timeout_ms));
    }
    // Library failures pass on libcurl's own text, which names the cause (TLS, DNS, ...).
    std::string text = error_text[0] ? error_text : hop.curl->easy_strerror(code);
    return fail(std::move(text));
  }

  const ClientOptions& options_;
  const Request& request_;
  const std::filesystem::path* file_;
  const Progress* progress_;
};

// libcurl: TLS by OpenSSL against the system's certificate authorities.
class CurlHttpsClient final : public HttpsClient {
 public:
  explicit CurlHttpsClient(ClientOptions options) : options_(std::move(options)) {}

  Result<Response> send(const Request& request) const override {
    return Exchange(options_, request, nullptr, nullptr).run();
  }
  // After a 2xx answer the body is in the file and response.body stays empty; an error answer's
  // body is returned in memory.
  Result<Response> download(const Request& request, const std::filesystem::path& file,
                            const Progress& progress) const override {
    return Exchange(options_, request, &file, &progress).run();
  }
  const ClientOptions& options() const override { return options_; }

 private:
  ClientOptions options_;
};

}  // namespace

std::unique_ptr<HttpsClient> make_https_client(ClientOptions options) {
  return std::make_unique<CurlHttpsClient>(std::move(options));
}

}  // namespace quorvel::net

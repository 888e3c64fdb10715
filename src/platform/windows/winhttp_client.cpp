// The HTTPS client of the Windows build on WinHTTP, in its asynchronous mode so that the
// stop token, the overall limit and the stall limit can end a transfer at any point: each
// call is started, then awaited in short slices that check those three. Redirects,
// checks and origins are net/redirect_walk.h's; this file runs one hop.
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "common/ascii.h"
#include "common/url.h"
#include "net/https_client.h"
#include "net/redirect_walk.h"
#include "net/request_rules.h"
#include "platform/windows/wide_text.h"

namespace quorvel::net {
namespace {

using SteadyClock = std::chrono::steady_clock;
using platform::windows::narrow;
using platform::windows::wide;

// HINTERNET is a void pointer, hence the unique_ptr of void. unique_ptr skips the deleter for a
// null handle, so a failed open needs no special case.
struct InternetCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

// Why a hop was ended from our side.
enum class Abort { None, Cancelled, Overall, Connect, Stalled, UntrustedTestServer };

// What the status callback reports for one request handle. Owned by the hop until WinHTTP
// says the handle is closing; after that no callback touches it.
struct CallState {
  // Guards what on_status, running on WinHTTP's threads, shares with the hop. The pinned root and
  // the host are set before the callback is installed and only read afterwards, so the chain check
  // may use them without the lock.
  std::mutex mutex;
  std::condition_variable changed;
  // True from just before a call starts until its completion or error notice. One flag is enough
  // because a hop has at most one call in flight.
  bool pending = false;
  DWORD error = 0;
  DWORD bytes = 0;
  // Flags of the secure-failure notice, which arrives ahead of the request error that ends the
  // call; kept until outcome_text puts them into words.
  DWORD secure_failure = 0;
  bool connected = false;  // TLS session up, the request about to go out
  bool closing = false;
  // Moved on by the sending, sent, response and read notices, so the stall limit measures silence
  // and not the length of a transfer.
  SteadyClock::time_point last_movement = SteadyClock::now();
  // Test builds: the DER of the only authority loopback servers may chain to.
  const std::vector<BYTE>* pinned_root = nullptr;
  std::wstring host;
  // What WinHTTP reads from and writes into while a call is pending: here, so that they
  // live as long as the state, even after a hop was ended with a call in flight.
  std::string body;
  std::vector<char> read_buffer = std::vector<char>(64 * 1024);
  bool pin_failed = false;
};

// Test builds, loopback hosts: the server's chain must end at the test authority `root`
// (in place of the system's authorities, which WinHTTP was told not to require for this
// request), and pass the TLS server policy for `host` with that anchor.
bool chains_to_test_authority(HINTERNET request, const std::vector<BYTE>& root, const std::wstring& host) {
  PCCERT_CONTEXT server = nullptr;
  DWORD size = sizeof server;
  // A successful query hands out a certificate context that the caller must free; past this line
  // there is a single exit, which does so.
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) || !server) return false;
  HCERTSTORE known = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  bool trusted = false;
  if (known && CertAddEncodedCertificateToStore(known, X509_ASN_ENCODING, root.data(), static_cast<DWORD>(root.size()),
                                                CERT_STORE_ADD_ALWAYS, nullptr)) {
    // The intermediates the server sent.
    for (PCCERT_CONTEXT sent = nullptr; (sent = CertEnumCertificatesInStore(server->hCertStore, sent));) {
      // CertEnumCertificatesInStore frees the context passed back to it, so the loop frees nothing
      // itself but has to run until it gets null; leaving early would leak the current context.
      CertAddCertificateContextToStore(known, sent, CERT_STORE_ADD_USE_EXISTING, nullptr);
    }
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    // Null engine and null time mean the default engine and the present moment; flags of 0 ask for
    // no revocation check. The extra store only offers certificates to build with and makes none
    // of them an anchor, so a test root the system does not know is reported as untrusted.
    if (CertGetCertificateChain(nullptr, server, nullptr, known, &para, 0, nullptr, &chain) && chain &&
        chain->cChain > 0 && chain->rgpChain[0]->cElement > 0) {
      const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
      const CERT_CONTEXT* top = simple->rgpElement[simple->cElement - 1]->pCertContext;
      // An unknown root is expected here, so that bit and the two about unavailable revocation
      // data are masked out. Whatever else remains refuses the chain: an untrusted root alone
      // leaves 0, an untrusted root plus an expired certificate does not.
      const DWORD other_errors = chain->TrustStatus.dwErrorStatus &
                                 ~(CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                                   CERT_TRUST_IS_OFFLINE_REVOCATION);
      SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
      ssl.cbSize = sizeof ssl;
      ssl.dwAuthType = AUTHTYPE_SERVER;
      ssl.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA;  // the anchor was checked just above
      ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
      CERT_CHAIN_POLICY_PARA policy{};
      policy.cbSize = sizeof policy;
      policy.pvExtraPolicyPara = &ssl;
      CERT_CHAIN_POLICY_STATUS status{};
      status.cbSize = sizeof status;
      // The last element is the root end of the chain and must equal the pinned DER byte for byte.
      // The sizes are compared first because std::equal reads as many bytes from the certificate
      // as root has. The policy call's return value only says that the check ran; its verdict is
      // in status.dwError.
      trusted = other_errors == 0 && top->cbCertEncoded == root.size() &&
                std::equal(root.begin(), root.end(), top->pbCertEncoded) &&
                CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) && status.dwError == 0;
    }
  }
  // The simple chain and top point into this context, so it is freed only after the verdict has
  // been reached.
  if (chain) CertFreeCertificateChain(chain);
  if (known) CertCloseStore(known, 0);
  CertFreeCertificateContext(server);
  return trusted;
}

// Records each notice in the CallState and wakes the hop's thread, which makes the decisions in
// WinHttpHop::call. WinHTTP may run it on a thread of its own or inside the call that caused the
// notice, so no caller may hold the state's mutex when it calls into WinHTTP in a way that can
// notify.
void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* state = reinterpret_cast<CallState*>(context);
  if (!state) return;
  std::unique_lock lock(state->mutex);
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST:
      state->connected = true;
      state->last_movement = SteadyClock::now();
      if (state->pinned_root) {
        // Building the chain can take a while, and the waiting hop needs the mutex for each look
        // at the stop token and the limits. Holding it here would keep a cancelled hop waiting
        // until the check was over.
        lock.unlock();
        const bool trusted = chains_to_test_authority(handle, *state->pinned_root, state->host);
        lock.lock();
        state->pin_failed = !trusted;
      }
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_SENT:
    case WINHTTP_CALLBACK_STATUS_RESPONSE_RECEIVED:
      state->last_movement = SteadyClock::now();
      break;
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
      if (info && length >= sizeof(DWORD)) state->secure_failure = *static_cast<DWORD*>(info);
      break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE:
      state->pending = false;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      // For this notice length is the number of bytes read, not the size of a structure; 0 marks
      // the end of the body.
      state->bytes = length;
      state->pending = false;
      state->last_movement = SteadyClock::now();
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      // Error before pending: once pending is false the waiting call takes error as the result,
      // and 0 there would read as success.
      state->error = info ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError : ERROR_WINHTTP_INTERNAL_ERROR;
      state->pending = false;
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // The last notice for a handle. The destructor of WinHttpHop waits for it before it frees
      // this state.
      state->closing = true;
      break;
    default:
      return;
  }
  // Notified with the mutex still held, so that a destructor waiting for the closing cannot go on
  // and free the state before this call has finished with the condition variable.
  state->changed.notify_all();
}

// Several flags can be set at once and the first match is the one reported: an unknown authority
// together with a wrong date gives the authority text. No known flag, as with a plain channel
// error, gives the general sentence.
std::string secure_failure_text(DWORD flags) {
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) return "the certificate's authority is not trusted";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) return "the certificate is for another name";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) return "the certificate has expired or is not yet valid";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) return "the certificate was revoked";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT) return "the certificate is not valid";
  return "the certificate could not be verified";
}

// Only the TLS errors use secure_failure; callers that fail before a request exists pass 0 for it.
std::string winhttp_error_text(DWORD error, DWORD secure_failure, const std::string& host) {
  switch (error) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "The secure connection to " + host + " failed: " + secure_failure_text(secure_failure) + " (WinHTTP error " +
             std::to_string(error) + ")";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "Could not resolve the host " + host;
    case ERROR_WINHTTP_CANNOT_CONNECT: return "Could not connect to " + host;
    case ERROR_WINHTTP_CONNECTION_ERROR: return "The connection to " + host + " was reset";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "The server sent an answer that is not valid HTTP";
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW: return "The server's answer headers are too large";
    default: return "The request to " + host + " failed (WinHTTP error " + std::to_string(error) + ")";
  }
}

// Headers as WinHTTP read them, one per line after the status line.
Headers parse_raw_headers(const std::wstring& raw) {
  Headers headers;
  const std::string text = narrow(raw);
  std::size_t start = text.find("\r\n");
  // Start stands on the line break before the next line. For "HTTP/1.1 200 OK", "A: b" and an
  // empty line, it is 15, then 21, then 23, where 23 + 2 reaches the size of 25 and ends the loop.
  while (start != std::string::npos && start + 2 < text.size()) {
    start += 2;
    const std::size_t end = text.find("\r\n", start);
    const std::string_view line =
        std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Advanced before the checks below, since a line skipped by continue would otherwise be read
    // again for ever.
    start = end;
    const std::size_t colon = line.find(':');
    // Drops the empty line that closes the headers, and lines without a name. Only the first colon
    // splits, so a value such as a URL keeps its own colons.
    if (colon == std::string_view::npos || colon == 0) continue;
    auto trim = [](std::string_view part) {
      while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
      while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
      return std::string(part);
    };
    headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return headers;
}

std::optional<std::wstring> query_text(HINTERNET request, DWORD level) {
  DWORD size = 0;
  // The first query has no buffer and is meant to fail: it reports the needed size in bytes. Any
  // other error, such as a header that is absent, gives nullopt.
  WinHttpQueryHeaders(request, level, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, level, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  // After success size counts bytes without the closing null, so two characters of two bytes each
  // give 4 and a length of 2. The resize cuts off the spare characters.
  text.resize(size / sizeof(wchar_t));
  return text;
}

// Runs a single request and answer, then is thrown away. The run method calls exchange, which
// opens the handles, sets the options, sends, receives the headers and hands the body to
// read_body. Each asynchronous step goes through call, which shares the CallState with on_status.
// An object serves one run, because its handles, start time and abort reason are not set back.
class WinHttpHop {
 public:
  WinHttpHop(HINTERNET session, const std::vector<BYTE>* pinned_root,
             const Request& request, const Hop& hop, const std::filesystem::path* file, const Progress* progress)
      : session_(session),
        request_(request),
        hop_(hop),
        file_(file),
        progress_(progress),
        state_(new CallState) {
    // Only https to a loopback host is checked against the test authority. Other hosts leave the
    // pointer null and keep the system's authorities, even when a test authority is configured.
    if (pinned_root && hop.url.scheme == "https" && is_loopback_host(hop.url.host)) state_->pinned_root = pinned_root;
  }

  ~WinHttpHop() {
    // Closed before the lock is taken, because the closing notice may come on this very thread and
    // on_status locks the same mutex.
    request_handle_.reset();
    // The callback may still run until WinHTTP announces the closing. A handle closed with
    // a call pending may announce it late (Wine does, seconds later): its state is then
    // left allocated rather than freed under the callback, and the hop ends at once.
    std::unique_lock lock(state_->mutex);
    // Without an opened request no closing notice would come, so the wait is skipped. The flag is
    // used rather than the handle, which call may already have closed.
    if (opened_ && !state_->changed.wait_for(lock, std::chrono::milliseconds(250), [this] { return state_->closing; })) {
      lock.unlock();
      (void)state_.release();
    }
  }

  // Any failure leaves no download file behind.
  Result<HopAnswer> run() {
    auto answer = exchange();
    // This removes whatever stands at the path, including a file from before the hop, and also
    // when the hop failed before it opened the file.
    if (!answer) remove_file();
    return answer;
  }

 private:
  Result<HopAnswer> exchange() {
    start_ = SteadyClock::now();
    auto parsed = url::parse(hop_.url.text);
    if (!parsed) return fail(parsed.error());
    std::string host = parsed->host;
    // An IPv6 literal loses its brackets: "[::1]" has 5 characters, and 3 of them from index 1
    // give "::1". The same form is used for the name check of a pinned server.
    if (host.starts_with("[")) host = host.substr(1, host.size() - 2);
    const auto port = static_cast<INTERNET_PORT>(std::stoi(hop_.url.port));
    std::string target = parsed->path;
    if (parsed->query) target += "?" + *parsed->query;

    connect_.reset(WinHttpConnect(session_, wide(host).c_str(), port, 0));
    if (!connect_) return fail(winhttp_error_text(GetLastError(), 0, hop_.url.host));
    const DWORD secure = hop_.url.scheme == "https" ? WINHTTP_FLAG_SECURE : 0;
    // The path is percent-encoded already and goes out exactly as it was checked.
    request_handle_.reset(WinHttpOpenRequest(connect_.get(), wide(hop_.method).c_str(), wide(target).c_str(), nullptr,
                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                             secure | WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
    if (!request_handle_) return fail(winhttp_error_text(GetLastError(), 0, hop_.url.host));
    HINTERNET request = request_handle_.get();
    opened_ = true;

    if (state_->pinned_root) {
      // The test authority stands in for the system's: WinHTTP still checks the name and
      // the dates, and the chain is checked against that authority before the request goes
      // out (chains_to_test_authority).
      state_->host = wide(host);
      DWORD security = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      if (!WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &security, sizeof security)) {
        return fail("Could not set up an HTTPS request (error " + std::to_string(GetLastError()) + ")");
      }
    }
    // A redirect comes back as an ordinary answer for walk_redirects to judge, and no cookie is
    // stored or added. The high logon level keeps WinHTTP from offering the Windows user's own
    // credentials.
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION;
    DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    // This is how on_status finds its state. It is set before the callback is installed, so that
    // notices from then on carry it.
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(state_.get());
    if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features) ||
        !WinHttpSetOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon) ||
        !WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
      return fail("Could not set up an HTTPS request (error " + std::to_string(GetLastError()) + ")");
    }
    // Our own checks end a hop first; WinHTTP's limits stay behind them as a backstop.
    const int connect_ms = static_cast<int>(request_.limits.connect_timeout_ms);
    // The extra 5 seconds let due_abort act first and give its own message: a stall limit of 30000
    // sets 35000 here. Without a stall limit the 0 tells WinHTTP to wait without end.
    const int io_ms = request_.limits.stall_timeout_ms > 0 ? static_cast<int>(request_.limits.stall_timeout_ms) + 5000 : 0;
    WinHttpSetTimeouts(request, connect_ms, connect_ms, io_ms, io_ms);
    if (WinHttpSetStatusCallback(request, on_status, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0) ==
        WINHTTP_INVALID_STATUS_CALLBACK) {
      return fail("Could not set up an HTTPS request (error " + std::to_string(GetLastError()) + ")");
    }

    // Each line ends in a line break, as WinHTTP expects for several headers in one string. Add
    // with replace puts in a missing header and overwrites one already there.
    std::wstring header_block;
    for (const auto& [name, value] : hop_.headers) header_block += wide(name + ": " + value + "\r\n");
    if (!header_block.empty() &&
        !WinHttpAddRequestHeaders(request, header_block.c_str(), static_cast<DWORD>(header_block.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return fail("Could not set the request headers (error " + std::to_string(GetLastError()) + ")");
    }

    state_->body = hop_.body;
    const auto body_size = static_cast<DWORD>(state_->body.size());
    if (Status sent = call([&] {
          return WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                    body_size ? state_->body.data() : WINHTTP_NO_REQUEST_DATA, body_size, body_size,
                                    context);
        });
        !sent) {
      return fail(sent.error());
    }
    if (Status received = call([&] { return WinHttpReceiveResponse(request, nullptr); }); !received) {
      return fail(received.error());
    }

    HopAnswer answer;
    // Status starts at 0 and stays so if the query fails; its result is not looked at.
    DWORD status = 0, size = sizeof status;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                        &status, &size, WINHTTP_NO_HEADER_INDEX);
    answer.status = static_cast<long>(status);
    answer.response.status = answer.status;
    if (auto raw = query_text(request, WINHTTP_QUERY_RAW_HEADERS_CRLF)) answer.response.headers = parse_raw_headers(*raw);
    // A Location on an answer that is not a redirect stays among the headers and is not passed on
    // as a target.
    if (is_redirect_status(answer.status)) {
      if (auto location = answer.response.header("Location")) answer.location = *location;
    }
    std::optional<std::uint64_t> announced;
    if (auto length = answer.response.header("Content-Length")) {
      try {
        // Text that stoull refuses leaves announced empty. The early size check and the cut-off
        // check are then skipped, while read_body still holds the bytes that arrive to the cap.
        announced = std::stoull(*length);
      } catch (...) {
      }
    }
    const std::uint64_t cap = request_.limits.max_body_bytes;
    // Refuses an oversized answer before reading its body; a length equal to the cap passes.
    if (announced && *announced > cap) return fail(body_too_large_message(cap));

    // A HEAD answer may announce a length but carries no body, which read_body would report as a
    // cut connection.
    if (hop_.method != "HEAD") {
      if (Status read = read_body(request, answer, announced); !read) return fail(read.error());
    }
    // A non-2xx download answer leaves no file behind.
    if (file_ && !is_success_status(answer.status)) remove_file();
    return answer;
  }

  Status read_body(HINTERNET request, HopAnswer& answer, std::optional<std::uint64_t> announced) {
    // Only a success answer is written to the file; the body of an error or a redirect goes into
    // memory. On a failure the stream closes as this method returns, before run removes the file,
    // which Windows would refuse while it is open.
    const bool to_file = file_ && is_success_status(answer.status);
    std::ofstream out;
    if (to_file) {
      out.open(*file_, std::ios::binary | std::ios::trunc);
      if (!out) return fail("Could not write " + file_->string());
    }
    const std::uint64_t cap = request_.limits.max_body_bytes;
    std::uint64_t received = 0;
    std::vector<char>& buffer = state_->read_buffer;
    while (true) {
      if (Status got = call([&] {
            return WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
          });
          !got) {
        return fail(got.error());
      }
      // Read without the lock: the read has completed and no other call is in flight, so no
      // callback is writing it.
      const DWORD bytes = state_->bytes;
      if (bytes == 0) break;
      // Checked before the bytes are kept. With a cap of 100000, a first read of 65536 passes and
      // a second of 40000 makes 105536 and fails.
      if (received + bytes > cap) return fail(body_too_large_message(cap));
      received += bytes;
      if (to_file) {
        out.write(buffer.data(), bytes);
        if (!out) return fail("Could not write " + file_->string());
        // A total of 0 tells the progress function that the length is unknown.
        if (progress_ && *progress_) (*progress_)(received, announced.value_or(0));
      } else {
        answer.response.body.append(buffer.data(), bytes);
      }
    }
    // A connection closed before the announced length is a cut answer, not a short one.
    if (announced && received < *announced) {
      return fail("The connection closed after " + std::to_string(received) + " of " + std::to_string(*announced) +
                  " bytes");
    }
    if (to_file) {
      // Closing flushes what the stream still buffers, so a full disk may show only now; hence the
      // check after it.
      out.close();
      if (!out) return fail("Could not write " + file_->string());
    }
    return Status::success();
  }

  void remove_file() {
    if (!file_) return;
    std::error_code ignored;
    std::filesystem::remove(*file_, ignored);
  }

  // Starts one asynchronous call and waits for its completion, ending the hop when the
  // caller stops it or a limit passes.
  template <typename Start>
  Status call(Start start) {
    {
      // Reset before the start, since the completion may arrive before start returns; setting
      // pending afterwards would wipe it out and leave the loop waiting. The lock ends with this
      // block because start may run on_status on this thread.
      std::lock_guard lock(state_->mutex);
      state_->pending = true;
      state_->error = 0;
      state_->bytes = 0;
    }
    if (!start()) {
      // Fetched first, before another system call can overwrite it. A call that fails to start
      // sends no completion notice, so pending is cleared by hand.
      const DWORD error = GetLastError();
      std::lock_guard lock(state_->mutex);
      state_->pending = false;
      return fail(outcome_text(error));
    }
    std::unique_lock lock(state_->mutex);
    while (state_->pending) {
      // The stop token does not signal this condition variable, so a stop is noticed at the next
      // slice, about 50 ms later at most. A notice from WinHTTP wakes the wait earlier.
      state_->changed.wait_for(lock, std::chrono::milliseconds(50));
      // A call that has completed wins over a limit that ran out in the same slice.
      if (!state_->pending) break;
      const Abort reason = due_abort();
      if (reason != Abort::None) {
        // Unlocked before the handle is closed, because closing can run on_status on this thread,
        // which would then wait for itself.
        lock.unlock();
        abort_ = reason;
        // Closing the handle cancels the pending call.
        request_handle_.reset();
        return fail(abort_text());
      }
    }
    // The call may have completed before a slice saw the refused chain, so the flag is checked
    // here too. It comes before the error so that the message names the test authority.
    if (state_->pin_failed) {
      abort_ = Abort::UntrustedTestServer;
      return fail(abort_text());
    }
    if (state_->error != 0) return fail(outcome_text(state_->error));
    return Status::success();
  }

  // Called with the state locked.
  Abort due_abort() const {
    // The order settles which reason is reported when several apply: a stop by the caller comes
    // first. A remaining_ms or stall limit of 0 switches that limit off.
    const auto now = SteadyClock::now();
    if (request_.stop.stop_requested()) return Abort::Cancelled;
    if (state_->pin_failed) return Abort::UntrustedTestServer;
    if (hop_.remaining_ms > 0 && now - start_ >= std::chrono::milliseconds(hop_.remaining_ms)) return Abort::Overall;
    if (!state_->connected) {
      // Connecting covers everything from the start of the hop to the sending notice: name lookup,
      // TCP and TLS together. The stall limit takes over only after that.
      if (now - start_ >= std::chrono::milliseconds(request_.limits.connect_timeout_ms)) return Abort::Connect;
    } else if (request_.limits.stall_timeout_ms > 0 &&
               now - state_->last_movement >= std::chrono::milliseconds(request_.limits.stall_timeout_ms)) {
      return Abort::Stalled;
    }
    return Abort::None;
  }

  std::string connect_timeout_text() const {
    return "Could not connect to " + hop_.url.host + " within " + duration_text(request_.limits.connect_timeout_ms);
  }

  std::string abort_text() const {
    switch (abort_) {
      case Abort::Cancelled: return kCancelledMessage;
      // Names the limit for the whole request, though the hop was measured against remaining_ms,
      // its share of it.
      case Abort::Overall: return overall_timeout_text(request_.limits.total_timeout_ms);
      case Abort::Connect: return connect_timeout_text();
      case Abort::Stalled:
        return "The transfer stalled: nothing arrived for " + duration_text(request_.limits.stall_timeout_ms);
      case Abort::UntrustedTestServer:
        return "The secure connection to " + hop_.url.host +
               " failed: the certificate does not chain to the test certificate authority";
      case Abort::None: break;
    }
    return {};
  }

  std::string outcome_text(DWORD error) const {
    // Called with the state locked, or after the call completed.
    if (error == ERROR_WINHTTP_TIMEOUT) {
      return state_->connected ? overall_timeout_text(request_.limits.total_timeout_ms) : connect_timeout_text();
    }
    return winhttp_error_text(error, state_->secure_failure, hop_.url.host);
  }

  HINTERNET session_;
  // References and plain pointers from here on are borrowed: the request, the hop, the file path
  // and the progress function must outlive this object.
  const Request& request_;
  const Hop& hop_;
  const std::filesystem::path* file_;
  const Progress* progress_;
  std::unique_ptr<CallState> state_;
  // Declared before the request handle, so that it is destroyed after the request opened on it.
  InternetHandle connect_;
  InternetHandle request_handle_;
  bool opened_ = false;
  Abort abort_ = Abort::None;
  SteadyClock::time_point start_;
};

// DER bytes of the first certificate in a PEM file; empty when it cannot be read.
std::vector<BYTE> read_pem_certificate(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DWORD size = 0;
  // This call only asks for the size; the second one decodes. The header format requires the BEGIN
  // and END lines, so bare base64 gives an empty result.
  if (pem.empty() || !CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                                           nullptr, &size, nullptr, nullptr)) {
    return {};
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                            nullptr, nullptr)) {
    return {};
  }
  // The second call stores the number of bytes it really wrote in size, and
  // chains_to_test_authority compares exact lengths.
  der.resize(size);
  return der;
}

// WinHTTP: TLS by the system (Schannel), verified against the system's certificate
// authorities, TLS 1.2 at least. One session for every request.
class WinHttpClient final : public HttpsClient {
 public:
  explicit WinHttpClient(ClientOptions options) : options_(std::move(options)) {
    // The asynchronous flag applies to every handle opened under this session, and
    // WinHttpHop::call depends on the completion notices it brings.
    session_.reset(WinHttpOpen(wide(options_.user_agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (session_) {
      DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
      // Systems without TLS 1.3 refuse its flag; TLS 1.2 alone then.
      if (!WinHttpSetOption(session_.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        if (!WinHttpSetOption(session_.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
          // Without a session exchange fails each request, so WinHTTP's default protocols are not
          // used in place of the ones asked for.
          session_.reset();
        }
      }
    }
    if (options_.loopback_test_ca) pinned_root_ = read_pem_certificate(*options_.loopback_test_ca);
  }

  Result<Response> send(const Request& request) const override { return exchange(request, nullptr, nullptr); }
  Result<Response> download(const Request& request, const std::filesystem::path& file,
                            const Progress& progress) const override {
    return exchange(request, &file, &progress);
  }
  const ClientOptions& options() const override { return options_; }

 private:
  Result<Response> exchange(const Request& request, const std::filesystem::path* file, const Progress* progress) const {
    if (!session_) return fail("Could not start WinHTTP with TLS 1.2 or later");
    // Fails every request, not just those to loopback hosts, so that an unreadable test authority
    // shows up as itself and not as a puzzling certificate error.
    if (options_.loopback_test_ca && pinned_root_.empty()) {
      return fail("The test certificate authority " + options_.loopback_test_ca->string() + " could not be read");
    }
    const std::vector<BYTE>* pinned = options_.loopback_test_ca ? &pinned_root_ : nullptr;
    return walk_redirects(options_, request, [&](const Hop& hop) {
      // Each hop gets its own object, handles and state, and shares only the session. The object
      // is destroyed before the next hop starts, which can add its short wait for the closing
      // notice.
      return WinHttpHop(session_.get(), pinned, request, hop, file, progress).run();
    });
  }

  ClientOptions options_;
  InternetHandle session_;
  std::vector<BYTE> pinned_root_;
};

}  // namespace

// Always returns a client: a session that could not be set up is reported by the first request,
// not here.
std::unique_ptr<HttpsClient> make_https_client(ClientOptions options) {
  return std::make_unique<WinHttpClient>(std::move(options));
}

}  // namespace quorvel::net

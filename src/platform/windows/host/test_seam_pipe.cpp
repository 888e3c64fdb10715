/*
 * Answers test requests over a named pipe, one client and one request per connection. A worker
 * thread runs Shared::serve: it connects, reads a request, has answer post it to the UI thread,
 * and writes back the reply. The worker and the posted closures each hold the Shared state, so a
 * closure run after the pipe object is gone still finds it valid and sees closed. The stop event
 * ends the worker's overlapped waits and its wait for a reply.
 */
#include "platform/windows/host/test_seam_pipe.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <future>

#include "common/trace.h"
#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {

namespace {

constexpr DWORD kBufferBytes = 64 * 1024;
constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;
// A page that never answers a Send must not hold the seam for ever.
constexpr auto kAnswerWait = std::chrono::seconds(60);

using Reply = std::pair<bool, std::string>;

HANDLE create_instance(const std::wstring& name, bool first) {
  DWORD open_mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
  // Nobody else may have made the name first and be listening in our place.
  if (first) open_mode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
  return ::CreateNamedPipeW(name.c_str(), open_mode,
                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                            kBufferBytes, kBufferBytes, 0, nullptr);
}

}  // namespace

void PageLines::add(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> PageLines::take() {
  std::lock_guard lock(mutex_);
  // Taking and emptying happen under one lock, so a line added meanwhile is kept for the next
  // take.
  return std::exchange(lines_, {});
}

std::wstring test_seam_pipe_name() {
  DWORD session = 0;
  ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
  // In session 1 the name ends in "TestSeam.1", so each session has its own pipe.
  return L"\\\\.\\pipe\\app.quorvel.Panel.TestSeam." + std::to_wstring(session);
}

// The handlers, post and page are set before the worker starts. closed needs no lock because it is
// written and read on the UI thread.
struct TestSeamPipe::Shared : std::enable_shared_from_this<Shared> {
  std::wstring name;
  // Set on the UI thread when the seam closes: requests still queued there find it closed.
  bool closed = false;
  TestSeamHandlers handlers;
  Post post;
  PageStandIn page;
  // A manual-reset event: once set it stays set, so every later wait sees the stop too.
  Handle stop{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  // Shared by connect, read and write, which works because the worker has one operation under way
  // at a time. Each resets it before it starts.
  Handle io{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};

  // Waits for overlapped I/O on `pipe`; false when stopped or failed.
  bool finish(HANDLE pipe, OVERLAPPED& overlapped, DWORD& bytes) {
    const HANDLE waits[] = {io.get(), stop.get()};
    // If both events are set, the finished I/O wins, as it has the lower index. On a stop the
    // operation is cancelled and then waited for, because the system may still write to the
    // OVERLAPPED and the buffer on the caller's stack.
    if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
      ::CancelIoEx(pipe, &overlapped);
      ::GetOverlappedResult(pipe, &overlapped, &bytes, TRUE);
      return false;
    }
    return ::GetOverlappedResult(pipe, &overlapped, &bytes, FALSE) != FALSE;
  }

  std::optional<std::string> read_request(HANDLE pipe) {
    std::string request;
    char buffer[kBufferBytes];
    for (;;) {
      OVERLAPPED overlapped{};
      overlapped.hEvent = io.get();
      ::ResetEvent(io.get());
      DWORD bytes = 0;
      BOOL done = ::ReadFile(pipe, buffer, sizeof buffer, &bytes, &overlapped);
      DWORD error = done ? ERROR_SUCCESS : ::GetLastError();
      if (error == ERROR_IO_PENDING) {
        done = finish(pipe, overlapped, bytes);
        error = done ? ERROR_SUCCESS : ::GetLastError();
      }
      request.append(buffer, bytes);
      // Checked after the append, so the text may pass the limit by up to one buffer before the
      // request is dropped.
      if (request.size() > kMaxRequestBytes) return std::nullopt;
      if (error == ERROR_SUCCESS) return request;
      // ERROR_MORE_DATA means the message is longer than the buffer took, so the loop reads on;
      // any other error, a stop included, gives up the request.
      if (error != ERROR_MORE_DATA) return std::nullopt;
    }
  }

  void write_reply(HANDLE pipe, const Reply& reply) {
    // The first line is the outcome and the rest the text: PageLines with "a" and "b" held replies
    // "ok\na\nb\n".
    const std::string text = (reply.first ? "ok\n" : "error\n") + reply.second;
    OVERLAPPED overlapped{};
    overlapped.hEvent = io.get();
    ::ResetEvent(io.get());
    DWORD bytes = 0;
    if (!::WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &bytes, &overlapped) &&
        ::GetLastError() == ERROR_IO_PENDING) {
      finish(pipe, overlapped, bytes);
    }
    ::FlushFileBuffers(pipe);
  }

  // Runs the request on the UI thread and waits for its reply.
  Reply answer(const std::string& request) {
    // Splits at the first line break only: "PageSend\nx\ny" has the verb "PageSend" and the
    // argument "x\ny". Without a break the whole request is the verb.
    const std::size_t line_end = request.find('\n');
    const std::string verb = request.substr(0, line_end);
    const std::string argument = line_end == std::string::npos ? std::string() : request.substr(line_end + 1);
    // The promise is shared because a page may answer after this function has given up waiting.
    // The once_flag lets the first reply win; a second set_value would throw.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto answered = std::make_shared<std::once_flag>();
    auto reply = [promise, answered](Reply value) {
      std::call_once(*answered, [&] { promise->set_value(std::move(value)); });
    };
    std::future<Reply> future = promise->get_future();
    const Status posted = post([self = shared_from_this(), verb, argument, reply] {
      const TestSeamHandlers& handlers = self->handlers;
      const PageStandIn& page = self->page;
      if (self->closed) {
        reply({false, "the program is ending"});
      } else if (verb == "Send") {
        // The page's answer may come long after this closure has returned, so the callback keeps
        // its own copy of reply.
        const Status sent = handlers.send(argument, [reply](Result<std::string> page_answer) {
          reply(page_answer ? Reply{true, *page_answer} : Reply{false, page_answer.error()});
        });
        if (!sent) reply({false, sent.error()});
      } else if (verb == "Events") {
        reply({true, handlers.events()});
      } else if (verb == "FirstRequest") {
        reply({true, handlers.first_request()});
      } else if (verb == "PageSend" && page.lines) {
        page.on_message(argument);
        reply({true, ""});
      } else if (verb == "PageLines" && page.lines) {
        std::string text;
        for (const std::string& line : page.lines->take()) text += line + "\n";
        reply({true, text});
      } else {
        reply({false, "unknown request: " + verb});
      }
    });
    if (!posted) return {false, posted.error()};
    const HANDLE stop_event = stop.get();
    // Waits in 1200 steps of 50 ms, 60 s in all. The stop is checked at each step because the
    // destructor joins this thread from the UI thread, where the posted closure could then no
    // longer run.
    for (auto waited = std::chrono::milliseconds(0); waited < kAnswerWait; waited += std::chrono::milliseconds(50)) {
      if (future.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) return future.get();
      if (::WaitForSingleObject(stop_event, 0) == WAIT_OBJECT_0) return {false, "the program is ending"};
    }
    return {false, "no answer within 60 s"};
  }

  void serve(Handle first) {
    Handle pipe = std::move(first);
    while (::WaitForSingleObject(stop.get(), 0) != WAIT_OBJECT_0) {
      if (!pipe) pipe = Handle(create_instance(name, false));
      if (!pipe) {
        trace("the test seam's pipe cannot be made again: " + last_error_text());
        return;
      }
      OVERLAPPED overlapped{};
      overlapped.hEvent = io.get();
      ::ResetEvent(io.get());
      bool connected = ::ConnectNamedPipe(pipe.get(), &overlapped) != FALSE;
      const DWORD error = connected ? ERROR_SUCCESS : ::GetLastError();
      // The client connected between the pipe's creation and this call, which is a success.
      if (error == ERROR_PIPE_CONNECTED) connected = true;
      if (error == ERROR_IO_PENDING) {
        DWORD bytes = 0;
        connected = finish(pipe.get(), overlapped, bytes);
      }
      if (connected) {
        // When the request cannot be read, the client gets no reply, only the disconnect.
        if (auto request = read_request(pipe.get())) {
          write_reply(pipe.get(), answer(*request));
        }
        ::DisconnectNamedPipe(pipe.get());
      }
      pipe.reset();
    }
  }
};

Result<std::unique_ptr<TestSeamPipe>> TestSeamPipe::start(const std::wstring& name, TestSeamHandlers handlers,
                                                           Post post, PageStandIn page) {
  auto shared = std::make_shared<Shared>();
  shared->name = name;
  shared->handlers = std::move(handlers);
  shared->post = std::move(post);
  shared->page = std::move(page);
  if (!shared->stop || !shared->io) return fail("cannot make the test seam's events: " + last_error_text());
  // Opened here and not on the worker, so that a name already taken is reported to the caller and
  // the pipe exists when start returns.
  Handle first(create_instance(name, true));
  if (!first) return fail("cannot open the test seam's pipe: " + last_error_text());
  return std::unique_ptr<TestSeamPipe>(new TestSeamPipe(std::move(shared), std::move(first)));
}

TestSeamPipe::TestSeamPipe(std::shared_ptr<Shared> shared, Handle first_instance) : shared_(std::move(shared)) {
  thread_ = std::thread([shared = shared_, first = std::make_shared<Handle>(std::move(first_instance))]() mutable {
    shared->serve(std::move(*first));
  });
}

TestSeamPipe::~TestSeamPipe() {
  // Must run on the UI thread, where the posted closures read the flag. It is set before the join,
  // so requests still queued there are turned away and do not reach the handlers.
  shared_->closed = true;
  ::SetEvent(shared_->stop.get());
  if (thread_.joinable()) thread_.join();
}

}  // namespace quorvel::platform::windows

#pragma once
// The test seam of test and dev builds on Windows (never compiled into a prod build): a
// named pipe in message mode, for this user's session only, that a test driver connects to
// with one request a connection and gets one reply:
//   "Send\n<message>"   a page message handed to the page; the page's reply
//   "Events"            every event emitted so far, as [[name, payload], …]
//   "FirstRequest"      when the page's first request arrived (null before)
// and, when the driver plays the page itself (a test build started with
// QUORVEL_TEST_PAGE=seam, as under Wine, which has no WebView2 Runtime):
//   "PageSend\n<line>"  a line as the page would send it
//   "PageLines"         the lines handed to the page since the last asking, one a line
// A reply is "ok\n<text>" or "error\n<reason>". Requests run on the UI thread; the pipe has
// its own thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/result.h"
#include "platform/api/host.h"
#include "platform/windows/handle.h"

namespace quorvel::platform::windows {

// The lines the program handed to a page played through the seam. Any thread.
class PageLines {
 public:
  void add(std::string line);
  std::vector<std::string> take();

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// \\.\pipe\app.quorvel.Panel.TestSeam.<session id>
std::wstring test_seam_pipe_name();

class TestSeamPipe {
 public:
  using Post = std::function<Status(std::function<void()>)>;
  struct PageStandIn {
    std::shared_ptr<PageLines> lines;  // null: the web view plays the page
    std::function<void(std::string_view text)> on_message;
  };

  static Result<std::unique_ptr<TestSeamPipe>> start(const std::wstring& name, TestSeamHandlers handlers, Post post,
                                                     PageStandIn page);
  // Stops the pipe's thread; a request in flight is answered with an error.
  ~TestSeamPipe();
  TestSeamPipe(const TestSeamPipe&) = delete;
  TestSeamPipe& operator=(const TestSeamPipe&) = delete;

  struct Shared;

 private:
  TestSeamPipe(std::shared_ptr<Shared> shared, Handle first_instance);
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace quorvel::platform::windows

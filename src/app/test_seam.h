#pragma once
// The program's side of the test seam of test and dev builds: a test driver's page message
// goes to the page through the test-command event and its answer comes back through
// test_result; every event emitted is kept for the driver to read. The host carries the
// driver's requests over its own channel (platform::TestSeamHandlers); prod builds never
// open a seam. UI thread, except that events are recorded from any thread.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "bridge/json.h"
#include "bridge/page_channel.h"
#include "bridge/registry.h"
#include "platform/api/host.h"

namespace quorvel::app {

inline constexpr char kTestSeamNotJson[] = "the message is not JSON";
inline constexpr char kTestSeamEnding[] = "the program is ending";

class TestSeam {
 public:
  using Reply = platform::TestSeamHandlers::Reply;

  // Starts recording the channel's events and replaces the closed test_result of
  // `registry` with the one that brings the page's answers back; call after the commands
  // are registered. Both must outlive the seam.
  TestSeam(bridge::PageChannel& channel, bridge::Registry& registry);
  // Answers every reply still waiting with kTestSeamEnding.
  ~TestSeam();
  TestSeam(const TestSeam&) = delete;
  TestSeam& operator=(const TestSeam&) = delete;

  // The requests below, for the host.
  platform::TestSeamHandlers handlers();

  // Hands `message` (JSON text) to the page as {"id", "command"} in a test-command event;
  // `reply` gets what the page sends back under that id. Text that is not JSON fails with
  // kTestSeamNotJson and sends nothing.
  Status send(std::string_view message, Reply reply);
  // Every event emitted so far, as JSON text: [[name, payload], …].
  std::string events();
  // The steady-clock milliseconds when the page's first request arrived (null before).
  std::string first_request() const;

 private:
  void deliver_result(const std::string& id, const Json& result);

  bridge::PageChannel& channel_;
  std::mutex events_mutex_;
  Json events_ = Json::array();
  std::map<std::string, Reply> waiting_;
  unsigned next_id_ = 1;
};

}  // namespace quorvel::app

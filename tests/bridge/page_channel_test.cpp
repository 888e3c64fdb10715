// The page channel: requests from the page answered through the registry, answers and
// events handed to the page only on the UI thread, in the order they were written, and
// nothing once the channel is closed.

#include "bridge/page_channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::bridge {
namespace {

// A UI thread the test turns by hand.
class UiThread {
 public:
  // Only queues the task, from whichever thread calls; nothing runs until the test calls run.
  void post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Runs the tasks queued so far, in the order they were posted, on the calling thread.
  void run() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      // Taking the whole queue out lets the tasks run without the lock, so a task may post again
      // without a deadlock. What it posts waits for the next run.
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

class PageChannelTest : public ::testing::Test {
 protected:
  PageChannelTest()
      : channel([this](std::function<void()> task) { ui.post(std::move(task)); },
                [this](const std::string& line) { delivered.push_back(line); }),
        registry(runtime) {
    // Answers with its own text, so a delivered line can be matched to the request that caused it.
    registry.add("echo", RunsOn::UiThread, {string_arg("text")},
                 [](const Json& args) -> Answer { return Json(args["text"]); });
  }

  UiThread ui;
  PageChannel channel;
  AsyncRuntime runtime;
  Registry registry;
  std::vector<std::string> delivered;
};

TEST_F(PageChannelTest, AnswersAndEventsReachThePageOnTheUiThreadInTheirOrder) {
  EXPECT_FALSE(channel.first_request_at());
  channel.handle_request(R"({"id":1,"cmd":"echo","args":{"text":"one"}})", registry);
  // The event is written on another thread, and the join fixes its place between the two requests.
  std::thread([&] { channel.emit("hotkey", nullptr); }).join();
  // Text that cannot be read still gets an answer, an error with a null id.
  channel.handle_request("not json", registry);
  EXPECT_TRUE(delivered.empty()) << "nothing goes to the page off the UI thread";
  EXPECT_TRUE(channel.first_request_at());

  ui.run();
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(Json::parse(delivered[0]), (Json{{"id", 1}, {"ok", "one"}}));
  EXPECT_EQ(Json::parse(delivered[1]), (Json{{"event", "hotkey"}, {"payload", nullptr}}));
  EXPECT_EQ(Json::parse(delivered[2])["id"], nullptr);
  EXPECT_TRUE(Json::parse(delivered[2])["err"].is_string());
}

TEST_F(PageChannelTest, TheObserverSeesEveryEventAndAClosedChannelDeliversNothing) {
  std::vector<std::string> seen;
  channel.set_event_observer([&](const std::string& name, const Json&) { seen.push_back(name); });
  channel.emit("open-settings", nullptr);
  // The first event is still queued at this point. The channel must therefore check for the close
  // again at delivery, not only when a message is written.
  channel.close();
  channel.emit("auth-callback", "quorvel://auth/callback");
  channel.handle_request(R"({"id":2,"cmd":"echo","args":{"text":"late"}})", registry);
  ui.run();
  EXPECT_TRUE(delivered.empty()) << "a message written before the close but delivered after it is dropped too";
  // The observer is told when emit is called, whether or not the page gets the event. The answer
  // to the late request is no event, so it is missing here.
  EXPECT_EQ(seen, (std::vector<std::string>{"open-settings", "auth-callback"}));
}

}  // namespace
}  // namespace quorvel::bridge

// One program per session: the lock, the message window that takes a second launch's
// arguments, and the tasks other threads post to the UI thread through that window.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "platform/windows/host/launch_arguments.h"
#include "platform/windows/host/message_window.h"
#include "platform/windows/host/single_instance.h"

namespace quorvel::platform::windows {
namespace {

// Covers three things: a named lock that only one holder can claim, launch arguments handed to a
// window found by its class, and tasks posted to that window from other threads. UiThread plays
// the running program: its thread creates the window, publishes the pointer through a promise and
// pumps until a posted quit. Arguments arrive on that thread and go into a list behind a mutex,
// which the tests poll through a copy. The failure cases check refused messages, a wait that runs
// out, and a window whose thread has ended.
constexpr wchar_t kTestLock[] = L"Local\\app.quorvel.Panel.Test.Lock";
constexpr wchar_t kTestWindowClass[] = L"app.quorvel.Panel.Test.Messages";

// A UI thread of its own with the message window, pumping until it is stopped.
class UiThread {
 public:
  // window_future_ is taken from ready_ in the initialiser list, so ready_ must stay declared
  // before it. start_delay holds back the window's creation, which lets a test hand over arguments
  // before there is a window to find.
  explicit UiThread(std::chrono::milliseconds start_delay = {}) : window_future_(ready_.get_future()) {
    thread_ = std::thread([this, start_delay] {
      // Stored before the promise is set, so whoever has obtained the window also sees the id.
      thread_id_ = ::GetCurrentThreadId();
      std::this_thread::sleep_for(start_delay);
      auto created = MessageWindow::create(kTestWindowClass);
      if (!created) {
        // A null pointer still completes the future: the destructor then skips the quit and only
        // joins, instead of waiting for a window that never comes.
        ready_.set_value(nullptr);
        return;
      }
      created->get()->set_on_arguments([this](const std::vector<std::string>& arguments) {
        std::lock_guard lock(mutex_);
        received_.push_back(arguments);
      });
      ready_.set_value(created->get());
      MSG message;
      while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
    });
  }
  ~UiThread() {
    // PostQuitMessage acts on the calling thread's queue, so it has to run as a task on the UI
    // thread. resolve() first waits out a delayed start, and the join keeps mutex_ and received_
    // alive until the handler can no longer run.
    if (MessageWindow* window = resolve()) (void)window->post([] { ::PostQuitMessage(0); });
    thread_.join();
  }
  MessageWindow& window() { return *resolve(); }
  DWORD thread_id() const { return thread_id_; }
  std::vector<std::vector<std::string>> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  MessageWindow* resolve() {
    // A future gives its value once and is invalid afterwards, so the first call waits and later
    // calls return the pointer kept in window_.
    if (window_future_.valid()) window_ = window_future_.get();
    return window_;
  }

  std::promise<MessageWindow*> ready_;
  std::future<MessageWindow*> window_future_;
  MessageWindow* window_ = nullptr;
  std::thread thread_;
  std::atomic<DWORD> thread_id_{0};
  std::mutex mutex_;
  std::vector<std::vector<std::string>> received_;
};

TEST(SingleInstance, TheLockIsHeldByTheFirstOnlyUntilItEnds) {
  auto first = claim_instance_lock(kTestLock);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(*first));
  auto second = claim_instance_lock(kTestLock);
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(*second));
  // Overwriting both results destroys what they held, the first lock included, so the third claim
  // meets no holder.
  first = fail("released");
  second = fail("released");
  auto again = claim_instance_lock(kTestLock);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(std::holds_alternative<InstanceLock>(*again));
}

TEST(SingleInstance, ASecondLaunchHandsItsArgumentsToTheRunningProgram) {
  UiThread running;
  const std::vector<std::string> arguments = {"quorvel://auth/callback?code=abc", "caf\xc3\xa9"};
  const Status handed = hand_over_arguments(kTestWindowClass, arguments);
  ASSERT_TRUE(handed) << handed.error();
  // Answered before the handler runs (the sender is released first): wait for it.
  for (int i = 0; i < 200 && running.received().empty(); ++i) ::Sleep(10);
  ASSERT_EQ(running.received().size(), 1u);
  EXPECT_EQ(running.received()[0], arguments);
}

TEST(SingleInstance, AProgramStillStartingGetsTheArgumentsOnceItsWindowIsThere) {
  UiThread starting(std::chrono::milliseconds(400));
  // The limit of 5000 ms leaves ample room for the 400 ms start delay.
  const Status handed = hand_over_arguments(kTestWindowClass, {"--x"}, 5000);
  ASSERT_TRUE(handed) << handed.error();
  for (int i = 0; i < 200 && starting.received().empty(); ++i) ::Sleep(10);
  EXPECT_EQ(starting.received(), (std::vector<std::vector<std::string>>{{"--x"}}));
}

TEST(SingleInstance, NoRunningWindowIsAFailureAfterTheWait) {
  const auto started = std::chrono::steady_clock::now();
  const Status handed = hand_over_arguments(L"app.quorvel.Panel.Test.Nobody", {"x"}, 200);
  ASSERT_FALSE(handed);
  EXPECT_EQ(handed.error(), "the running program does not answer");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
}

TEST(SingleInstance, MalformedCopyDataIsRefusedAndNeverReachesTheProgram) {
  UiThread running;
  const std::string bytes = "no terminator";
  struct Case {
    const char* what;
    ULONG_PTR tag;
    std::string bytes;
  };
  // Each case breaks one rule only. The explicit length 2 keeps the zero in "x\0", so that text is
  // terminated and just the tag is off by one; the other has the right tag, but size() counts no
  // terminator.
  for (const Case& c : {Case{"another tag", kLaunchArgumentsTag + 1, std::string("x\0", 2)},
                        Case{"unterminated", kLaunchArgumentsTag, bytes}}) {
    COPYDATASTRUCT data{c.tag, static_cast<DWORD>(c.bytes.size()), const_cast<char*>(c.bytes.data())};
    // 99 is neither TRUE nor FALSE, so the comparison below passes only if the window's own result
    // was written here.
    DWORD_PTR answer = 99;
    ASSERT_TRUE(::SendMessageTimeoutW(running.window().handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                      SMTO_BLOCK, 2000, &answer));
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(FALSE)) << c.what;
  }
  ::Sleep(50);
  // The handler runs after the sender is answered, so an empty list means something only after the
  // pause above.
  EXPECT_TRUE(running.received().empty());
}

TEST(MessageWindow, TasksFromOtherThreadsRunOnTheUiThreadInTheOrderPosted) {
  UiThread ui;
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> off_thread{0};
  std::promise<void> done;
  constexpr int kTasks = 500;
  for (int i = 0; i < kTasks; ++i) {
    // i is captured by value because the loop moves on before the task runs. Task 499 completes
    // the promise after its push, so order can be read without the lock once the wait succeeds.
    ASSERT_TRUE(ui.window().post([&, i] {
      if (::GetCurrentThreadId() != ui.thread_id()) ++off_thread;
      std::lock_guard lock(mutex);
      order.push_back(i);
      if (i == kTasks - 1) done.set_value();
    }));
  }
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(off_thread.load(), 0);
  std::vector<int> expected(kTasks);
  for (int i = 0; i < kTasks; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
}

TEST(MessageWindow, APostAfterTheUiThreadEndedFails) {
  // Owned outside the thread, so the object outlives its window and post() can still be called on
  // it.
  std::unique_ptr<MessageWindow> orphan;
  // The window dies with its thread, which never destroyed it.
  std::thread([&] {
    auto created = MessageWindow::create(L"app.quorvel.Panel.Test.Orphan");
    if (created) orphan = std::move(*created);
  }).join();
  ASSERT_TRUE(orphan);
  EXPECT_FALSE(orphan->post([] {}));
}

}  // namespace
}  // namespace quorvel::platform::windows

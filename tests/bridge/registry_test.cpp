/*
 * Checks that a call is matched by its exact name, has its arguments checked before its handler
 * runs, and comes back as one answer. The fixture registers small handlers that count their runs,
 * return errors or throw, and its call method dispatches and then blocks for the answer. The later
 * tests add handlers that wait for or watch each other, to show how calls overlap or queue in each
 * run mode. Those handlers use locals of the test by reference, so each test collects its answers
 * before it ends.
 */
#include "bridge/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::bridge {
namespace {

// Turns the callback style of dispatch into a value that can be waited for. The reply points back
// into this object, so it must outlive the dispatched call, and it takes exactly one answer: a
// second set_value would throw.
struct Call {
  std::promise<Answer> promise;
  Reply reply() {
    return [this](Answer answer) { promise.set_value(std::move(answer)); };
  }
  // Can be called once per object, because a promise gives out its future only once.
  Answer get() { return promise.get_future().get(); }
};

class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() : registry(runtime) {
    // Arguments are checked in the order of this list, and the error names the one that failed.
    registry.add("echo", RunsOn::UiThread, {string_arg("text"), bool_arg("loud")},
                 [this](const Json& args) -> Answer {
                   ++handler_runs;
                   return Json(args["text"].get<std::string>());
                 });
    registry.add("prefs_save", RunsOn::UiThread, {object_arg("prefs")},
                 [this](const Json&) -> Answer {
                   ++handler_runs;
                   return Json(nullptr);
                 });
    registry.add("allow", RunsOn::UiThread, {string_array_arg("executables")},
                 [this](const Json&) -> Answer {
                   ++handler_runs;
                   return Json(nullptr);
                 });
    registry.add("throws", RunsOn::UiThread, {}, [](const Json&) -> Answer {
      throw std::runtime_error("disk on fire");
    });
    registry.add("fails", RunsOn::UiThread, {}, [](const Json&) -> Answer {
      return fail("settings lock poisoned");
    });
  }

  // Blocks until the reply has been called, which also keeps the local Call alive long enough.
  Answer call(std::string_view name, const Json& args) {
    Call c;
    registry.dispatch(name, args, c.reply());
    return c.get();
  }

  // Declared before the registry, which is built on it and so is destroyed first.
  AsyncRuntime runtime;
  Registry registry;
  std::atomic<int> handler_runs{0};
};

TEST_F(RegistryTest, RefusesBeforeTheHandlerRuns) {
  struct Case {
    const char* name;
    Json args;
    const char* expected;
  };
  // Names and keys must match exactly: another case or a trailing space makes them unknown or
  // missing. The array with a 3 in it fails on its element, yet the message names only the outer
  // type.
  const Case cases[] = {
      {"unknown", Json::object(), "command unknown not found"},
      {"Echo", {{"text", "a"}, {"loud", true}}, "command Echo not found"},
      {"echo ", {{"text", "a"}, {"loud", true}}, "command echo  not found"},
      {"echo", {{"loud", true}},
       "invalid args `text` for command `echo`: missing required key text"},
      {"echo", {{"text", 5}, {"loud", true}},
       "invalid args `text` for command `echo`: expected a string, found number"},
      {"echo", {{"text", "a"}, {"loud", "yes"}},
       "invalid args `loud` for command `echo`: expected a boolean, found string"},
      {"echo", {{"Text", "a"}, {"loud", true}},
       "invalid args `text` for command `echo`: missing required key text"},
      {"prefs_save", {{"prefs", Json::array({1, 2})}},
       "invalid args `prefs` for command `prefs_save`: expected an object, found array"},
      {"prefs_save", {{"prefs", nullptr}},
       "invalid args `prefs` for command `prefs_save`: expected an object, found null"},
      {"allow", {{"executables", Json::array({"a.exe", 3})}},
       "invalid args `executables` for command `allow`: expected an array of strings, found array"},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.name, c.args);
    ASSERT_FALSE(answer.ok()) << c.name << " " << c.args.dump();
    EXPECT_EQ(answer.error(), c.expected);
  }
  // Counts over all the cases, so a single handler run before a refusal would show here.
  EXPECT_EQ(handler_runs, 0);
}

TEST_F(RegistryTest, DecodedCallReachesTheHandler) {
  // Arguments are found by name, so their order does not matter, and a key the command did not
  // declare is no error.
  const Answer answer = call("echo", {{"loud", false}, {"text", "héllo"}, {"extra", 1}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value(), "héllo");
  // An empty array passes as an array of strings, as it holds no element of another type.
  EXPECT_EQ(call("allow", {{"executables", Json::array()}}).ok(), true);
}

// A thrown exception and a returned failure look the same to the caller: both answer with the bare
// message.
TEST_F(RegistryTest, FailuresBecomeTheirOwnText) {
  EXPECT_EQ(call("throws", Json::object()).error(), "disk on fire");
  EXPECT_EQ(call("fails", Json::object()).error(), "settings lock poisoned");
}

TEST_F(RegistryTest, TwoAsyncCallsInFlightBothAnswer) {
  // Each call waits until both have started: with a serial runtime this would deadlock.
  std::mutex mutex;
  std::condition_variable cv;
  int started = 0;
  registry.add("slow", RunsOn::Async, {string_arg("trigger")}, [&](const Json& args) -> Answer {
    std::unique_lock lock(mutex);
    ++started;
    cv.notify_all();
    // Waiting releases the mutex, which lets the other call in to raise the count. The ten-second
    // limit turns a runtime that runs one call at a time into a failed answer instead of a hung
    // test.
    if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return started == 2; })) {
      return fail("the other call never started");
    }
    return Json(args["trigger"]);
  });
  Call first, second;
  registry.dispatch("slow", {{"trigger", "hotkey"}}, first.reply());
  registry.dispatch("slow", {{"trigger", "button"}}, second.reply());
  // Both answers are collected before the first assertion, since leaving early would destroy the
  // mutex while a handler may still be using it.
  const Answer a = first.get();
  const Answer b = second.get();
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(a.value(), "hotkey");
  EXPECT_EQ(b.value(), "button");
}

TEST_F(RegistryTest, InOrderCallsRunOffTheCallersThreadOneAtATimeInArrivalOrder) {
  std::mutex mutex;
  std::vector<std::string> ran;
  int running = 0;
  bool overlapped = false;
  const auto caller = std::this_thread::get_id();
  registry.add("vault", RunsOn::AsyncInOrder, {string_arg("step")}, [&](const Json& args) -> Answer {
    {
      // The lock ends with this block, before the sleep. Held through it, it would keep an
      // overlapping call out and hide the very overlap the test looks for.
      std::lock_guard lock(mutex);
      overlapped = overlapped || running > 0 || std::this_thread::get_id() == caller;
      ++running;
    }
    // The first call is the slowest: a later one must still wait its turn.
    if (args["step"] == "set") std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(mutex);
    --running;
    ran.push_back(args["step"].get<std::string>());
    return Json(args["step"]);
  });
  Call set, get, remove;
  registry.dispatch("vault", {{"step", "set"}}, set.reply());
  registry.dispatch("vault", {{"step", "get"}}, get.reply());
  registry.dispatch("vault", {{"step", "delete"}}, remove.reply());
  // Waiting for the last call first is enough to know the others ran, if the order holds. After
  // all three answers no handler touches ran any more, so it is read without the lock.
  EXPECT_EQ(remove.get().value(), "delete");
  EXPECT_EQ(set.get().value(), "set");
  EXPECT_EQ(get.get().value(), "get");
  EXPECT_EQ(ran, (std::vector<std::string>{"set", "get", "delete"}));
  EXPECT_FALSE(overlapped);
}

// Eight tasks each wait for all eight to arrive, so the runtime must have all of them running at
// once, more than its first argument of 2 and within its second of 16.
TEST(AsyncRuntimeTest, ManyBlockingTasksDoNotStarveEachOther) {
  AsyncRuntime runtime(2, 16);
  constexpr int kTasks = 8;
  std::mutex mutex;
  std::condition_variable cv;
  int arrived = 0;
  std::atomic<int> released{0};
  for (int i = 0; i < kTasks; ++i) {
    runtime.spawn([&] {
      std::unique_lock lock(mutex);
      ++arrived;
      cv.notify_all();
      // Counts only tasks that saw all eight arrive; one that times out leaves the total short.
      if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == kTasks; })) ++released;
    });
  }
  // Must wait for the running tasks: they use the locals by reference, and the total is read next.
  runtime.shutdown();
  EXPECT_EQ(released, kTasks);
}

}  // namespace
}  // namespace quorvel::bridge

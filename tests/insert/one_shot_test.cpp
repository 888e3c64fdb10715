#include "insert/one_shot.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvel::insert {
namespace {

TEST(OneShotReply, AnswerDropAndTimeout) {
  {
    auto [sender, waiter] = make_reply<int>();
    std::thread worker([s = std::move(sender)]() mutable { s.send(7); });
    EXPECT_EQ(waiter.wait(), 7);
    worker.join();
  }
  {
    // A job the worker lets go of without answering must not leave its caller hanging.
    auto [sender, waiter] = make_reply<int>();
    std::thread worker([s = std::move(sender)]() mutable { (void)s; });
    worker.join();
    EXPECT_EQ(waiter.wait(), std::nullopt);
  }
  {
    auto [sender, waiter] = make_reply<int>();
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::nullopt);
    sender.send(3);  // a late answer goes nowhere and breaks nothing
  }
  {
    // Moving a sender over another closes the one it replaces.
    auto [first, first_waiter] = make_reply<int>();
    auto [second, second_waiter] = make_reply<int>();
    first = std::move(second);
    EXPECT_EQ(first_waiter.wait(), std::nullopt);
    first.send(9);
    EXPECT_EQ(second_waiter.wait(), 9);
  }
}

}  // namespace
}  // namespace quorvel::insert

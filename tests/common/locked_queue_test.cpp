#include "common/locked_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace quorvel {
namespace {

TEST(LockedQueue, FirstInFirstOut) {
  LockedQueue<std::unique_ptr<int>> queue;
  EXPECT_EQ(queue.try_pop(), std::nullopt);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(queue.push(std::make_unique<int>(i)));
  EXPECT_EQ(**queue.try_pop(), 1);
  EXPECT_EQ(**queue.wait_pop(), 2);
  EXPECT_EQ(**queue.try_pop(), 3);
  EXPECT_EQ(queue.try_pop(), std::nullopt);
}

TEST(LockedQueue, ClosingRefusesNewItemsAndStillHandsOutTheQueuedOnes) {
  LockedQueue<int> queue;
  ASSERT_TRUE(queue.push(1));
  queue.close();
  EXPECT_FALSE(queue.push(2));
  EXPECT_EQ(queue.wait_pop(), 1);
  EXPECT_EQ(queue.wait_pop(), std::nullopt) << "closed and drained: no wait";
}

TEST(LockedQueue, AWaitingConsumerWakesForAnItemAndForClose) {
  LockedQueue<int> queue;
  std::optional<int> first;
  std::optional<int> second = 0;
  std::thread consumer([&] {
    first = queue.wait_pop();
    second = queue.wait_pop();
  });
  ASSERT_TRUE(queue.push(5));
  queue.close();
  consumer.join();
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, std::nullopt);
}

}  // namespace
}  // namespace quorvel

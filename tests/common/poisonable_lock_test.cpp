#include "common/poisonable_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quorvel {
namespace {

std::string message_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& thrown) {
    return thrown.what();
  }
}

TEST(PoisonableLock, AThrowingRunPoisonsItForGood) {
  PoisonableLock lock;
  auto refused = [] { return std::string("refused"); };
  EXPECT_EQ(lock.run([] { return std::string("ran"); }, refused), "ran");
  EXPECT_FALSE(lock.poisoned());

  const std::string failed = lock.run([]() -> std::string { throw std::runtime_error("half-written"); }, refused,
                                      [](const std::exception_ptr& error) { return "failed: " + message_of(error); });
  EXPECT_EQ(failed, "failed: half-written");
  EXPECT_TRUE(lock.poisoned());

  int steps = 0;
  EXPECT_EQ(lock.run([&] { ++steps; return std::string("ran"); }, refused), "refused");
  EXPECT_EQ(lock.read([&] { ++steps; return std::string("ran"); }, refused), "refused");
  EXPECT_EQ(steps, 0) << "no step runs under a poisoned lock";
}

TEST(PoisonableLock, AFailedRunWithoutItsOwnAnswerAnswersAsRefused) {
  PoisonableLock lock;
  EXPECT_EQ(lock.run([]() -> int { throw std::runtime_error("x"); }, [] { return -1; }), -1);
  EXPECT_TRUE(lock.poisoned());
}

TEST(PoisonableLock, AThrowingReadPassesTheErrorOnAndPoisonsNothing) {
  PoisonableLock lock;
  EXPECT_THROW(lock.read([]() -> int { throw std::runtime_error("copy failed"); }, [] { return -1; }),
               std::runtime_error);
  EXPECT_FALSE(lock.poisoned());
  EXPECT_EQ(lock.read([] { return 7; }, [] { return -1; }), 7);
}

}  // namespace
}  // namespace quorvel

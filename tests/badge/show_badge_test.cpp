// The show_badge command: what it hands over, how long it waits for the anchor, and its
// answer through the registry.

#include <gtest/gtest.h>

#include <future>

#include "badge/badge_text.h"
#include "badge/show_badge.h"

namespace quorvel::badge {
namespace {

// The limit falls right after a four-byte character, so a cut by bytes or in the middle of a
// character would show: 399 * 2 + 4 = 802 bytes are kept and the tail is dropped.
TEST(BadgeText, KeepsTheFirst400CharactersNotBytes) {
  std::string text;
  for (int i = 0; i < 399; ++i) text += "\xC3\xA9";  // é, two bytes
  text += "\xF0\x9F\x90\xB6";                        // one character, four bytes
  text += "tail";
  const std::string kept = keep_first_characters(text, kBadgeMaxCharacters);
  EXPECT_EQ(kept.size(), 399u * 2 + 4);
  EXPECT_EQ(kept.substr(kept.size() - 4), "\xF0\x9F\x90\xB6");
  EXPECT_EQ(keep_first_characters("short", kBadgeMaxCharacters), "short");
  // A text of exactly the limit keeps its last character.
  EXPECT_EQ(keep_first_characters(std::string(400, 'x'), 400), std::string(400, 'x'));
}

// The result has one piece more than there are line feeds, so it is never empty: three line feeds
// in the last text give four pieces.
TEST(BadgeText, SplitsAtEveryLineFeed) {
  EXPECT_EQ(split_lines("one"), (std::vector<std::string>{"one"}));
  EXPECT_EQ(split_lines(""), (std::vector<std::string>{""}));
  EXPECT_EQ(split_lines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b", ""}));
}

TEST(ShowBadge, AsksForTheAnchorWithAHalfSecondWaitAndHandsTheBadgeOver) {
  std::vector<std::chrono::milliseconds> waits;
  std::vector<BadgeRequest> posted;
  show_badge(
      std::string(450, 'a'), "error",
      [&](std::chrono::milliseconds wait) {
        waits.push_back(wait);
        return std::optional<platform::Rect>(platform::Rect{1, 2, 3, 4});
      },
      [&](BadgeRequest request) { posted.push_back(std::move(request)); });
  // One lookup only, with the full 500 ms; there is no second try.
  ASSERT_EQ(waits, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500)}));
  ASSERT_EQ(posted.size(), 1u);
  // The text is already cut from 450 to 400 characters when it is handed over, so the receiver
  // gets it within the limit.
  EXPECT_EQ(posted[0].text, std::string(400, 'a'));
  EXPECT_EQ(posted[0].tone, BadgeTone::Error);
  EXPECT_EQ(posted[0].anchor, (platform::Rect{1, 2, 3, 4}));
}

TEST(ShowBadge, AnswersNullThroughTheRegistryAndAFailedLookupPostsNothing) {
  bridge::AsyncRuntime runtime;
  bridge::Registry registry(runtime);
  std::vector<BadgeRequest> posted;
  std::mutex posted_mutex;
  bool lookup_fails = false;
  add_show_badge_command(
      registry,
      [&](std::chrono::milliseconds) -> std::optional<platform::Rect> {
        if (lookup_fails) throw std::runtime_error("the anchor job broke");
        return std::nullopt;
      },
      [&](BadgeRequest request) {
        std::lock_guard lock(posted_mutex);
        posted.push_back(std::move(request));
      });

  // Blocks until the answer arrives. That keeps the promise alive for the callback, and the
  // handler has finished before the test reads posted or changes lookup_fails.
  auto call = [&](const Json& args) {
    std::promise<bridge::Answer> answer;
    registry.dispatch("show_badge", args, [&](bridge::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  };

  const auto ok = call({{"text", "Inserted"}, {"tone", "Success"}});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), Json(nullptr));
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].tone, BadgeTone::Warning);
  // Finding no anchor is not a failure: the badge is still posted, without a position.
  EXPECT_EQ(posted[0].anchor, std::nullopt);

  EXPECT_FALSE(call({{"text", "Inserted"}}).ok());  // tone missing: refused before running
  lookup_fails = true;
  const auto failed = call({{"text", "Inserted"}, {"tone", "success"}});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "the anchor job broke");
  // Still the one request from the first call; neither the refused call nor the failed one added
  // any.
  EXPECT_EQ(posted.size(), 1u);
  // Stops the runtime while the registry and the captured locals still exist, since they are
  // destroyed before it.
  runtime.shutdown();
}

}  // namespace
}  // namespace quorvel::badge

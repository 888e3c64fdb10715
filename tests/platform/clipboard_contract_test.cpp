// What the clipboard engine relies on, checked on every desktop that has a clipboard: the
// fake one, in the desktop session the X11 one, and in the Windows build under Wine the
// Win32 one. A difference between them shows as a failing row here rather than as a lost
// clipboard in use.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "common/clipboard_text.h"
#include "platform/api/clipboard.h"
#include "platform/fake/fake_platform.h"
#ifdef QUORVEL_HAS_LINUX_DESKTOP
#include "platform/linux/x11_clipboard.h"
#endif
#ifdef _WIN32
#include "platform/windows/win_clipboard.h"
#include "support/windows/under_wine.h"
#endif

namespace quorvel::platform {
namespace {

// One row of the suite. A null result from make means the desktop cannot be had on this machine,
// and SetUp turns that into a skip rather than a failure, so a row can be listed before anyone
// knows whether it can run.
struct Desk {
  std::string name;
  std::function<std::unique_ptr<Platform>()> make;
};

// The factories are stored here and called later by SetUp, once per test, so listing a desktop
// does not start it. Each name ends up in a test name through the generator at the bottom, where
// gtest wants it unique and made of letters and digits.
std::vector<Desk> desks() {
  std::vector<Desk> all{{"fake", [] {
                           auto made = fake::make_fake_platform("");
                           return made ? std::move(*made) : nullptr;
                         }}};
#ifdef QUORVEL_HAS_LINUX_DESKTOP
  all.push_back({"linux", []() -> std::unique_ptr<Platform> {
                   auto clipboard = linux_desktop::X11Clipboard::start();
                   if (!clipboard) return nullptr;
                   // Just the clipboard is filled in on this platform, so a test in this suite
                   // must reach for nothing but clipboard().
                   auto platform = std::make_unique<Platform>();
                   platform->clipboard = std::move(*clipboard);
                   return platform;
                 }});
#endif
#ifdef _WIN32
  all.push_back({"windows", []() -> std::unique_ptr<Platform> {
                   auto platform = std::make_unique<Platform>();
                   platform->clipboard = std::make_unique<windows::WindowsClipboard>();
                   return platform;
                 }});
#endif
  return all;
}

class ClipboardContractTest : public ::testing::TestWithParam<Desk> {
 protected:
  // Gives each test a platform of its own. A skip raised in SetUp keeps the test body from
  // running, which is why clipboard() may dereference without a check.
  void SetUp() override {
    platform_ = GetParam().make();
    if (!platform_ || !platform_->clipboard) GTEST_SKIP() << GetParam().name << " desktop not available here";
  }
  Clipboard& clipboard() { return *platform_->clipboard; }

  std::unique_ptr<Platform> platform_;
};

// The degree sign, the CR LF and the emoji outside the BMP would each come back changed from a
// desktop that narrows text to ASCII, rewrites line ends or splits surrogate pairs.
const std::string kText = clipboard_text::encode(u"Temp 38.9 °C\r\nHR 120 \U0001F436");

TEST_P(ClipboardContractTest, WhatIsSetBetweenOpenAndCloseIsReadBackAsSet) {
  const ClipboardFormat html = clipboard().register_format("text/html");
  ASSERT_NE(html, 0u);
  // A real desktop's clipboard outlives one test and may already have been used, so the number is
  // compared with its earlier value and never with a fixed one.
  const std::uint32_t before = clipboard().sequence_number();
  ASSERT_TRUE(clipboard().open(0));
  // Emptying first drops whatever was there, so the formats found below can only come from the two
  // writes that follow.
  ASSERT_TRUE(clipboard().empty());
  ASSERT_TRUE(clipboard().set_data(kCfUnicodeText, kText));
  ASSERT_TRUE(clipboard().set_data(html, "<b>38.9</b>"));
  ASSERT_TRUE(clipboard().close());
  const std::uint32_t after = clipboard().sequence_number();
  // The contract promises a different number and not by how much it moved.
  EXPECT_NE(after, before);

  EXPECT_TRUE(clipboard().is_format_available(kCfUnicodeText));
  EXPECT_TRUE(clipboard().is_format_available(html));
  ASSERT_TRUE(clipboard().open(0));
  EXPECT_EQ(clipboard().get_data(kCfUnicodeText), kText);
  // The size is in bytes of the stored form, so padding or a lost terminator would show here even
  // if the decoded text looked right.
  EXPECT_EQ(clipboard().data_size(kCfUnicodeText), kText.size());
  EXPECT_EQ(clipboard().get_data(html), "<b>38.9</b>");
  ASSERT_TRUE(clipboard().close());
  // Reading changes nothing.
  EXPECT_EQ(clipboard().sequence_number(), after);
}

// Text goes in first so that the second session has something to remove; on a clipboard that was
// already bare, the missing format would prove nothing.
TEST_P(ClipboardContractTest, EmptyingLeavesNoFormatAndCountsAsAChange) {
  ASSERT_TRUE(clipboard().open(0));
  ASSERT_TRUE(clipboard().empty());
  ASSERT_TRUE(clipboard().set_data(kCfUnicodeText, kText));
  ASSERT_TRUE(clipboard().close());
  const std::uint32_t placed = clipboard().sequence_number();
  ASSERT_TRUE(clipboard().open(0));
  ASSERT_TRUE(clipboard().empty());
  ASSERT_TRUE(clipboard().close());
  EXPECT_NE(clipboard().sequence_number(), placed);
  EXPECT_FALSE(clipboard().is_format_available(kCfUnicodeText));
}

// Ownership belongs to the thread, not the process. launch::async matters in both helpers: a
// deferred call would run inside get() on the test's own thread and would not test the rule.
TEST_P(ClipboardContractTest, OnlyTheThreadThatOpenedItCanUseIt) {
#ifdef _WIN32
  if (GetParam().name == "windows" && windows::testing::under_wine()) {
    GTEST_SKIP() << "Wine lets a second thread open a clipboard that is open (Windows refuses it), "
                    "so this row proves nothing about Windows; the fake desktop keeps the rule";
  }
#endif
  // Writing without opening fails and changes nothing.
  EXPECT_FALSE(clipboard().set_data(kCfUnicodeText, kText));
  EXPECT_FALSE(clipboard().empty());
  EXPECT_FALSE(clipboard().close());

  ASSERT_TRUE(clipboard().open(0));
  auto other = std::async(std::launch::async, [this] {
    const bool opened = clipboard().open(0);
    const bool wrote = clipboard().set_data(kCfUnicodeText, kText);
    // Reached just where the rule is broken; releasing it keeps the clipboard from staying held by
    // a thread that has ended.
    if (opened) clipboard().close();
    return std::pair{opened, wrote};
  });
  // get() waits for the other thread, so both of its attempts fall before the close below.
  const auto [opened, wrote] = other.get();
  EXPECT_FALSE(opened) << "a second thread opened a clipboard that is open";
  EXPECT_FALSE(wrote);
  ASSERT_TRUE(clipboard().close());
  auto later = std::async(std::launch::async, [this] {
    const bool opened = clipboard().open(0);
    if (opened) clipboard().close();
    return opened;
  });
  EXPECT_TRUE(later.get()) << "closing did not let another thread in";
}

TEST_P(ClipboardContractTest, RegisteredNamesIgnoreAsciiCaseAndTheDesktopNamesItsFormats) {
  const ClipboardFormat png = clipboard().register_format("image/png");
  // Win32 hands out registered formats from 0xC000 up, clear of predefined ones such as
  // CF_UNICODETEXT; the other desktops keep to the same range.
  EXPECT_GE(png, 0xC000u);
  EXPECT_EQ(clipboard().register_format("IMAGE/PNG"), png);
  EXPECT_NE(clipboard().register_format("text/html"), png);
  EXPECT_EQ(clipboard().register_format(""), 0u);

  const std::vector<SavedFormat> saved = clipboard().saved_formats();
  // Ends the test here when the list is empty, because front() below needs an element.
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.front().format, kCfUnicodeText) << "text is saved first";
  const std::vector<ClipboardEntry> markers = clipboard().history_markers();
  ASSERT_FALSE(markers.empty()) << "placed text would show in clipboard history";
  for (const ClipboardEntry& marker : markers) {
    EXPECT_TRUE(std::ranges::any_of(saved, [&](const SavedFormat& f) { return f.format == marker.format; }))
        << "a marked copy of the user's would lose its marker when written back";
  }
}

// The desktop's name becomes the last part of the test name, so a failing row says which desktop
// differs and one desktop can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Desktops, ClipboardContractTest, ::testing::ValuesIn(desks()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvel::platform

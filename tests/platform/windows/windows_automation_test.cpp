// UI Automation's COM client behind the automation interface: the apartment it enters and
// leaves, its failure text, the conversions of its arrays and strings, and, where a UI
// Automation client exists, the practice program's fields as it describes them and its
// bounded calls into a program that does not answer.

#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/windows/win_automation.h"
#include "support/windows/practice_process.h"
#include "support/windows/under_wine.h"

namespace quorvel::platform::windows {
namespace {

using testing::PracticeProcess;

constexpr const char* kNoClientUnderWine =
    "Wine 8 has no UI Automation client (CUIAutomation is not registered and its class factory is "
    "unimplemented); the insertion engine's use of the elements stays covered on the fake desktop";

// Runs `task` on a thread of its own, as the insertion worker owns its client.
template <typename Task>
auto on_own_thread(Task task) {
  return std::async(std::launch::async, std::move(task)).get();
}

TEST(WindowsAutomation, AClientIsCreatedOrRefusedWithTheSystemsTextAndCOMIsLeftAsFound) {
  const auto [made, error, com_after] = on_own_thread([] {
    WindowsAutomation automation;
    auto client = automation.create_client();
    const bool made = client.ok();
    const std::string error = made ? "" : client.error();
    if (made) client.value().reset();  // the client leaves the apartment it entered
    // S_OK: this thread was not in COM any more, so nothing was left entered.
    const HRESULT after = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(after)) ::CoUninitialize();
    return std::tuple{made, error, after};
  });
  EXPECT_EQ(com_after, S_OK);
  if (testing::under_wine()) {
    EXPECT_FALSE(made);
    EXPECT_TRUE(error.starts_with("UI Automation is not available: ")) << error;
    EXPECT_GT(error.size(), std::string("UI Automation is not available: ").size()) << "no system text";
  } else {
    EXPECT_TRUE(made) << error;
  }
}

TEST(WindowsAutomation, AThreadAlreadyInTheSingleThreadedApartmentIsRefused) {
  const std::string error = on_own_thread([] {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WindowsAutomation automation;
    auto client = automation.create_client();
    std::string text = client.ok() ? "<made>" : client.error();
    ::CoUninitialize();
    return text;
  });
  EXPECT_TRUE(error.starts_with("COM could not be started on this thread: ")) << error;
}

TEST(WindowsAutomation, RuntimeIdsAreReadFromLowerToUpperBound) {
  SAFEARRAYBOUND bound{4, 3};  // four elements, indices 3 to 6
  SAFEARRAY* ids = ::SafeArrayCreate(VT_I4, 1, &bound);
  ASSERT_NE(ids, nullptr);
  const LONG values[] = {42, 1234, -4, 5};
  for (LONG i = 0; i < 4; ++i) {
    LONG index = 3 + i;
    ASSERT_EQ(::SafeArrayPutElement(ids, &index, const_cast<LONG*>(&values[i])), S_OK);
  }
  EXPECT_EQ(runtime_id_from(ids), (std::vector<std::int32_t>{42, 1234, -4, 5}));
  ::SafeArrayDestroy(ids);

  bound = {0, 0};
  SAFEARRAY* none = ::SafeArrayCreate(VT_I4, 1, &bound);
  EXPECT_EQ(runtime_id_from(none), std::vector<std::int32_t>{}) << "an empty array is an empty id";
  ::SafeArrayDestroy(none);

  bound = {2, 0};
  SAFEARRAY* texts = ::SafeArrayCreate(VT_BSTR, 1, &bound);
  EXPECT_EQ(runtime_id_from(texts), std::nullopt);
  ::SafeArrayDestroy(texts);
  SAFEARRAYBOUND square[2] = {{2, 0}, {2, 0}};
  SAFEARRAY* grid = ::SafeArrayCreate(VT_I4, 2, square);
  EXPECT_EQ(runtime_id_from(grid), std::nullopt);
  ::SafeArrayDestroy(grid);
  EXPECT_EQ(runtime_id_from(nullptr), std::nullopt);
}

TEST(WindowsAutomation, StringsKeepTheirLengthAndUnpairedSurrogatesBecomeReplacements) {
  const wchar_t units[] = {L'a', 0, L'b', 0xD83D, L'c'};
  BSTR text = ::SysAllocStringLen(units, 5);
  EXPECT_EQ(utf16_from_bstr(text), std::u16string(u"a\0b\xD83D" u"c", 5));
  EXPECT_EQ(utf8_from_bstr(text), std::string("a\0b\xEF\xBF\xBD" "c", 7));
  ::SysFreeString(text);
  EXPECT_EQ(utf8_from_bstr(nullptr), "");
  EXPECT_EQ(utf16_from_bstr(nullptr), u"");
}

// The practice program's fields as UI Automation describes them, and a call into it while it
// does not answer. Only where a UI Automation client exists.
class WindowsAutomationClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::under_wine()) GTEST_SKIP() << kNoClientUnderWine;
    practice_ = std::make_unique<PracticeProcess>();
    ASSERT_TRUE(practice().ready()) << practice().problem();
  }
  PracticeProcess& practice() { return *practice_; }
  std::unique_ptr<PracticeProcess> practice_;
};

TEST_F(WindowsAutomationClientTest, TheFocusedFieldsFactsAndPatterns) {
  practice().command("set notes \"S: Bright\"");
  practice().command("focus notes");
  practice().command("select notes 3 9");
  on_own_thread([&] {
    WindowsAutomation automation;
    auto client = automation.create_client();
    ASSERT_TRUE(client.ok()) << client.error();
    auto element = (*client)->focused_element();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->process_id(), practice().process_id());
    EXPECT_EQ(element->control_type(), kControlEdit);
    EXPECT_EQ(element->name(), "Clinical notes");
    EXPECT_EQ(element->is_password(), false);
    EXPECT_EQ(element->is_enabled(), true);
    EXPECT_NE(element->native_window().value_or(0), 0);
    EXPECT_TRUE(element->runtime_id().has_value());
    EXPECT_EQ(element->value_is_read_only(), false);
    EXPECT_EQ(element->value(), u"S: Bright");
    const auto reading = element->read_text_pattern();
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->text, u"S: Bright");
    EXPECT_EQ(reading->selection, (TextSelection{3, 9}));

    practice().command("focus password");
    auto password = (*client)->focused_element();
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->is_password(), true);
  });
}

TEST_F(WindowsAutomationClientTest, AProgramThatDoesNotAnswerCostsABoundedCall) {
  practice().command("focus entry");
  on_own_thread([&] {
    WindowsAutomation automation;
    auto client = automation.create_client();
    ASSERT_TRUE(client.ok()) << client.error();
    auto element = (*client)->focused_element();
    ASSERT_NE(element, nullptr);
    practice().command("hang 5000");
    const auto started = std::chrono::steady_clock::now();
    element->value();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
  });
}

}  // namespace
}  // namespace quorvel::platform::windows

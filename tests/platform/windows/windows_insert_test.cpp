// The insertion engine on the Win32 desktop, inserting into the Win32 practice program's
// fields: the paste-verdict contract every desktop runs, the rows only Windows fields have,
// and the user's clipboard around an insert. Element facts come from the stand-in for the UI
// Automation client that Wine lacks; everything else is the real Win32 path.

#include <windows.h>

#include <gtest/gtest.h>

#include "common/clipboard_text.h"
#include "platform/paste_verdict_rows.h"
#include "platform/windows/win_clipboard.h"
#include "support/windows/insert_session.h"

namespace quorvel::platform::windows {
namespace {

using quorvel::testing::kPasteVerdictRows;
using quorvel::testing::PasteVerdictRow;
using testing::InsertSession;

class WindowsInsertTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new InsertSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    if (!session_->ready()) GTEST_FAIL() << session_->problem();
  }
  InsertSession& s() { return *session_; }

  void run_rows(std::span<const PasteVerdictRow> rows) {
    for (const PasteVerdictRow& row : rows) {
      SCOPED_TRACE(row.field + std::string(" <- ") + row.text);
      const Json answer = s().insert_into(row.field, row.field_name, row.before, row.text);
      ASSERT_TRUE(answer.is_object() && answer.contains("result")) << answer.dump();
      EXPECT_EQ(answer["result"], row.result);
      EXPECT_EQ(s().practice().field_text(row.field), row.after);
    }
  }

 private:
  static inline InsertSession* session_ = nullptr;
};

TEST_F(WindowsInsertTest, EachVerdictComesFromARealField) { run_rows(kPasteVerdictRows); }

TEST_F(WindowsInsertTest, ARichEditTakesTextAndLineBreaks) {
  // RichEdit keeps a line break as a lone CR, which reads back as the line break we sent. It
  // is no plain Edit, so without a text pattern (the stand-in gives none; Windows' provider
  // does) it is read by its value, without a selection: the change cannot be attributed, so
  // "unverified", never "inserted" on a guess.
  const PasteVerdictRow rows[] = {
      {"rich", "Treatment plan", "", "Rest 2 days", "unverified", "Rest 2 days"},
      {"rich", "Treatment plan", "Plan: ", "Rest\nRecheck", "unverified", "Plan: Rest\nRecheck"},
  };
  run_rows(rows);
}

TEST_F(WindowsInsertTest, NonFieldsAreReportedWithTheirReason) {
  struct Row {
    const char* field;
    const char* field_name;
    const char* reason;
  };
  for (const Row& row : {Row{"readonly", "Record number", "read-only"}, Row{"password", "Password", "password"},
                         Row{"button", "", "no-field"}}) {
    SCOPED_TRACE(row.field);
    const Json target = s().focus(row.field, row.field_name);
    EXPECT_EQ(target["kind"], "none");
    EXPECT_EQ(target["reason"], row.reason);
    EXPECT_EQ(target["process"], "quorvel-practice.exe");
  }
}

TEST_F(WindowsInsertTest, AFieldTargetDescribesTheProgramAndTheField) {
  const Json target = s().focus("entry", "Subjective");
  EXPECT_EQ(target["kind"], "field");
  EXPECT_EQ(target["process"], "quorvel-practice.exe");
  EXPECT_EQ(target["remote"], false);
  const std::string window_key = target["windowKey"];
  EXPECT_EQ(window_key, std::to_string(target["hwnd"].get<std::int64_t>()) + ":quorvel-practice.exe");
  EXPECT_EQ(s().focus("entry", "Subjective")["key"], target["key"]);
  EXPECT_NE(s().focus("notes", "Clinical notes")["key"], target["key"]);
}

TEST_F(WindowsInsertTest, FocusMovedAfterTheTargetWasTakenIsChanged) {
  s().practice().command("set entry \"\"");
  const Json target = s().focus("entry", "Subjective");
  s().focus("notes", "Clinical notes");
  EXPECT_EQ(s().insert("x", target["key"])["result"], "changed");
  EXPECT_EQ(s().practice().field_text("entry"), "");
}

TEST_F(WindowsInsertTest, ShiftStillDownFromTheShortcutIsKeysHeld) {
  s().practice().command("set entry \"\"");
  const Json target = s().focus("entry", "Subjective");
  // Still down from the shortcut once the field has the focus.
  INPUT shift{};
  shift.type = INPUT_KEYBOARD;
  shift.ki.wVk = VK_SHIFT;
  ASSERT_EQ(::SendInput(1, &shift, sizeof shift), 1u);
  const Json answer = s().insert("Temp 38.9", target["key"], true);
  shift.ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(1, &shift, sizeof shift);
  EXPECT_EQ(answer["result"], "keys-held") << answer.dump();
  EXPECT_EQ(s().practice().field_text("entry"), "");
}

TEST_F(WindowsInsertTest, TheUsersClipboardComesBackByteForByte) {
  WindowsClipboard user;
  const ClipboardFormat html = user.register_format("HTML Format");
  const std::string text = clipboard_text::encode(u"Bright, alert & responsive \u2014 38.9 \u00b0C");
  const std::string markup = "Version:0.9\r\n<b>Bright</b>, alert &amp; responsive";
  // A 2 x 1 picture with its V5 header, as an image program copies it.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = 2;
  header.bV5Height = 1;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_RGB;
  header.bV5SizeImage = 8;
  header.bV5CSType = LCS_sRGB;
  std::string picture(reinterpret_cast<const char*>(&header), sizeof header);
  picture += std::string("\x10\x20\x30\xff\x40\x50\x60\xff", 8);
  ASSERT_TRUE(user.open(0));
  ASSERT_TRUE(user.empty());
  ASSERT_TRUE(user.set_data(kCfUnicodeText, text));
  ASSERT_TRUE(user.set_data(html, markup));
  ASSERT_TRUE(user.set_data(kCfDibV5, picture));
  ASSERT_TRUE(user.close());

  EXPECT_EQ(s().insert_into("entry", "Subjective", "", "Temp 38.9")["result"], "inserted");
  ASSERT_TRUE(user.open(0));
  EXPECT_EQ(user.get_data(kCfUnicodeText), text);
  EXPECT_EQ(user.get_data(html), markup);
  EXPECT_TRUE(user.get_data(kCfDibV5) == picture) << "the picture did not come back whole";
  user.close();
}

TEST_F(WindowsInsertTest, OurCopyIsKeptOutOfHistoryAndClearedOnlyWhileItIsOurs) {
  WindowsClipboard other;
  auto read = [&](ClipboardFormat format) {
    if (!other.open(0)) return std::optional<std::string>("<not opened>");
    auto bytes = other.get_data(format);
    other.close();
    return bytes;
  };
  ASSERT_TRUE(s().clipboard_service().copy_text(u"Temp 38.9"));
  EXPECT_EQ(read(kCfUnicodeText), clipboard_text::encode(u"Temp 38.9"));
  for (const char* marker :
       {"ExcludeClipboardContentFromMonitorProcessing", "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"}) {
    EXPECT_EQ(read(other.register_format(marker)), std::string(4, '\0')) << marker;
  }
  s().clipboard_service().clear_own_text();
  EXPECT_FALSE(other.is_format_available(kCfUnicodeText));

  // Another program's copy made after ours is never cleared.
  ASSERT_TRUE(s().clipboard_service().copy_text(u"Temp 38.9"));
  const std::string theirs = clipboard_text::encode(u"the user's own copy");
  ASSERT_TRUE(other.open(0));
  ASSERT_TRUE(other.empty());
  ASSERT_TRUE(other.set_data(kCfUnicodeText, theirs));
  ASSERT_TRUE(other.close());
  s().clipboard_service().clear_own_text();
  EXPECT_EQ(read(kCfUnicodeText), theirs);
}

}  // namespace
}  // namespace quorvel::platform::windows

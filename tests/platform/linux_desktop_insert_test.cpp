// Inserts into the real GTK fields of the practice program through quorvel-bridge
// --desktop linux: one row per verdict a real field produces, and the user's clipboard
// around it.

#include "test_paths.h"

#ifdef QUORVEL_PRACTICE_EXE
#include <gtest/gtest.h>

#include "common/clipboard_text.h"
#include "common/utf8.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux_desktop_session.h"
#include "platform/paste_verdict_rows.h"

// Last: Xlib's macros clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quorvel::testing {
namespace {

using platform::linux_desktop::X11Clipboard;

class LinuxInsertTest : public LinuxDesktopSessionTest {
 protected:
  // Focuses `field` holding `before`, asks for the target and inserts `text` into it.
  Json insert_into(const std::string& field, const std::string& field_name, const std::string& before,
                   const std::string& text, const std::string& trigger = "button") {
    // Dumping as JSON quotes and escapes the text, so line breaks in it cannot split the one-line
    // command.
    s().practice("set " + field + " " + Json(before).dump());
    const Json target = s().focus(field, field_name);
    // focus() yields a non-object when the bridge gave no target; the err answer then fails the
    // caller's check for ok.
    if (!target.is_object()) return Json{{"err", "no target"}};
    return s().call("insert", {{"request",
                                {{"text", text}, {"trigger", trigger}, {"expectKey", target["key"]}, {"copyOnFail", false}}}});
  }
};

// Another X client's clipboard: the test's own connection, owner of what it sets.
struct OtherClient {
  // A failed start gives a null pointer instead of an error, so the tests check clipboard before
  // using it.
  std::unique_ptr<X11Clipboard> clipboard = [] {
    auto started = X11Clipboard::start();
    return started ? std::move(*started) : nullptr;
  }();

  // All entries go in within one open and close, after empty(), so they replace the old content as
  // one copy. A failed ASSERT here leaves only this function; the calling test runs on.
  void set(const std::vector<std::pair<std::string, std::string>>& entries) {
    ASSERT_TRUE(clipboard->open(0));
    ASSERT_TRUE(clipboard->empty());
    for (const auto& [target, bytes] : entries) {
      if (target == "text") {
        ASSERT_TRUE(clipboard->set_data(platform::kCfUnicodeText, clipboard_text::encode(utf8::to_utf16(bytes))));
      } else {
        ASSERT_TRUE(clipboard->set_data(clipboard->register_format(target), bytes));
      }
    }
    ASSERT_TRUE(clipboard->close());
  }

  // The clipboard's bytes for a target ("text": UTF-8 text), or "<none>".
  std::string get(const std::string& target) {
    // Distinct answers tell a clipboard that would not open from one that lacks the target.
    if (!clipboard->open(0)) return "<not opened>";
    std::optional<std::string> bytes;
    if (target == "text") {
      bytes = clipboard->get_data(platform::kCfUnicodeText);
      // The stored text is decoded and turned back to UTF-8, so it compares directly with what
      // set() was given.
      if (bytes) bytes = utf8::from_utf16(clipboard_text::decode(*bytes));
    } else {
      bytes = clipboard->get_data(clipboard->register_format(target));
    }
    clipboard->close();
    return bytes.value_or("<none>");
  }
};

TEST_F(LinuxInsertTest, EachVerdictComesFromARealField) {
  for (const PasteVerdictRow& row : kPasteVerdictRows) {
    SCOPED_TRACE(row.field + std::string(" <- ") + row.text);
    const Json answer = insert_into(row.field, row.field_name, row.before, row.text);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_EQ(answer["ok"]["result"], row.result);
    EXPECT_EQ(s().field_text(row.field), row.after);
  }
}

TEST_F(LinuxInsertTest, NonFieldsAreReportedWithTheirReason) {
  struct Row {
    const char* field;
    const char* field_name;
    const char* reason;
  };
  // The button has no field name; the empty string makes focus() wait for the reason no-field
  // instead of a name.
  for (const Row& row : {Row{"readonly", "Record number", "read-only"}, Row{"password", "Password", "password"},
                         Row{"button", "", "no-field"}}) {
    SCOPED_TRACE(row.field);
    const Json target = s().focus(row.field, row.field_name);
    EXPECT_EQ(target["kind"], "none");
    EXPECT_EQ(target["reason"], row.reason);
    EXPECT_EQ(target["process"], "quorvel-practice");
  }
}

TEST_F(LinuxInsertTest, AFieldTargetDescribesTheProgramAndTheField) {
  const Json target = s().focus("entry", "Subjective");
  EXPECT_EQ(target["kind"], "field");
  EXPECT_EQ(target["process"], "quorvel-practice");
  EXPECT_EQ(target["remote"], false);
  EXPECT_NE(target["hwnd"], 0);
  const std::string window_key = target["windowKey"];
  EXPECT_EQ(window_key, std::to_string(target["hwnd"].get<std::int64_t>()) + ":quorvel-practice");
  // The same field keeps its key; another field gets another.
  EXPECT_EQ(s().focus("entry", "Subjective")["key"], target["key"]);
  EXPECT_NE(s().focus("notes", "Clinical notes")["key"], target["key"]);
}

TEST_F(LinuxInsertTest, WindowTitleAnswersForTheLatestTargetOnly) {
  // The latest target comes from a focus change, settled on the worker.
  s().focus("notes", "Clinical notes");
  const Json target = s().focus("entry", "Subjective");
  Json title;
  // The title may still be null just after the focus change, so the call is repeated until it
  // answers or 10 s pass. On a timeout the null fails the comparison below.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    title = s().call("window_title", {{"hwnd", target["hwnd"]}})["ok"];
  } while (title.is_null() && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(title, "Practice records");
  // One above the latest target's handle is not the target's window, so the answer is null, as it
  // is for 0.
  EXPECT_EQ(s().call("window_title", {{"hwnd", target["hwnd"].get<std::int64_t>() + 1}})["ok"], Json());
  EXPECT_EQ(s().call("window_title", {{"hwnd", 0}})["ok"], Json());
}

TEST_F(LinuxInsertTest, FocusMovedAfterTheTargetWasTakenIsChanged) {
  s().practice("set entry \"\"");
  const Json target = s().focus("entry", "Subjective");
  // The key taken above still names the entry field while the focus is now in notes, so insert
  // answers changed and writes nothing.
  s().focus("notes", "Clinical notes");
  const Json answer = s().call(
      "insert", {{"request", {{"text", "x"}, {"trigger", "button"}, {"expectKey", target["key"]}, {"copyOnFail", false}}}});
  EXPECT_EQ(answer["ok"]["result"], "changed");
  EXPECT_EQ(s().field_text("entry"), "");
}

TEST_F(LinuxInsertTest, ShiftStillDownFromTheShortcutIsKeysHeld) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  XTestFakeKeyEvent(display, shift, True, CurrentTime);
  // XSync returns only after the server has processed the key, so Shift is down before the bridge,
  // a separate client, looks.
  XSync(display, False);
  const Json answer = insert_into("entry", "Subjective", "", "Temp 38.9", "hotkey");
  // Shift comes up before any check, since the tests that follow use the same X display and a held
  // key would disturb them.
  XTestFakeKeyEvent(display, shift, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  EXPECT_EQ(answer["ok"]["result"], "keys-held") << answer.dump();
  EXPECT_EQ(s().field_text("entry"), "");
}

TEST_F(LinuxInsertTest, TheUsersClipboardComesBackByteForByte) {
  OtherClient other;
  ASSERT_NE(other.clipboard, nullptr);
  // The length is given because the bytes contain zeros, and a plain C string would end at the
  // first one. The 33 bytes are the 8-byte PNG signature and the IHDR chunk: 4 length, 4 type, 13
  // data, 4 checksum.
  const std::string header("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
  // A large image travels in pieces (INCR) both ways: to our snapshot and back to its reader.
  std::string large = header;
  // The 32-bit product wraps and its top byte is kept: i = 0 gives 0x00, i = 1 gives 0x9E. The
  // varied bytes make a lost or swapped piece show up. Growth stops at 3 MiB, 3145728 bytes.
  for (std::uint32_t i = 0; large.size() < 3u * 1024u * 1024u; ++i) large.push_back(static_cast<char>((i * 2654435761u) >> 24));
  for (const std::string& png : {header, large}) {
    SCOPED_TRACE(png.size());
    const std::string html = "<b>Bright</b>, alert &amp; responsive";
    const std::string text = "Bright, alert & responsive — 38.9 °C";
    other.set({{"text", text}, {"text/html", html}, {"image/png", png}});

    const Json answer = insert_into("entry", "Subjective", "", "Temp 38.9");
    EXPECT_EQ(answer["ok"]["result"], "inserted");
    EXPECT_EQ(other.get("text"), text);
    EXPECT_EQ(other.get("text/html"), html);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of image.
    EXPECT_TRUE(other.get("image/png") == png) << "the image did not come back whole";
  }
}

TEST_F(LinuxInsertTest, AnotherProgramCopyingDuringTheReadBackKeepsItsCopy) {
  OtherClient other;
  ASSERT_NE(other.clipboard, nullptr);
  other.set({{"text", "the user's own copy"}});
  // The stamping field copies "their copy" once our text has arrived, and changes its text
  // in front of the caret, so the paste cannot be judged.
  const Json answer = insert_into("stamping", "Log entry", "Log:", "Temp 38.9");
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  EXPECT_EQ(answer["ok"]["result"], "unverified");
  EXPECT_EQ(answer["ok"]["clipboardChanged"], true);
  EXPECT_EQ(s().field_text("stamping"), "[stamped] Log:Temp 38.9");
  // The other copy is the newer one, so putting back the user's earlier text must not overwrite
  // it.
  EXPECT_EQ(other.get("text"), "their copy");
}

TEST_F(LinuxInsertTest, CopiedTextIsMarkedForHistoryManagersAndClearedOnRequest) {
  OtherClient other;
  ASSERT_NE(other.clipboard, nullptr);
  ASSERT_EQ(s().call("copy_text", {{"text", "Temp 38.9"}})["ok"], true);
  EXPECT_EQ(other.get("text"), "Temp 38.9");
  EXPECT_EQ(other.get("x-kde-passwordManagerHint"), "secret");
  EXPECT_EQ(s().call("clear_clipboard", Json::object())["ok"], Json());
  EXPECT_EQ(other.get("text"), "<none>");

  // Another program's copy made after ours is never cleared.
  ASSERT_EQ(s().call("copy_text", {{"text", "Temp 38.9"}})["ok"], true);
  // Setting the text from another client replaces the bridge's copy. clear_clipboard gives the
  // same null answer either way, so only the content shows that nothing was cleared.
  other.set({{"text", "the user's own copy"}});
  EXPECT_EQ(s().call("clear_clipboard", Json::object())["ok"], Json());
  EXPECT_EQ(other.get("text"), "the user's own copy");
}

}  // namespace
}  // namespace quorvel::testing
#endif

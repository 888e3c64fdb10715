/*
 * Checks the rules that decide where text may be inserted: which window classes count as remote or
 * as edit controls, how window and element keys are spelled, and how the facts about a focused
 * element become a target. The first tests run small tables of strings. classify_element then gets
 * variations of one baseline element, inside a window whose key and process name must come through
 * unchanged. The last test turns targets into JSON and compares the text, so member order is part
 * of what is checked.
 */
#include "insert/target_rules.h"

#include <gtest/gtest.h>

#include "platform/api/automation.h"

namespace quorvel::insert {
namespace {

// The fixed names must match whole and in the same case, so a trailing space or an added S gives
// false. The VMware names follow a pattern: VMware at the start and MKS somewhere after it, which
// is why VMware.Remote.MKS passes and XVMwareMKS does not.
TEST(TargetRules, RemoteWindowClasses) {
  struct Case {
    const char* class_name;
    bool remote;
  };
  const Case cases[] = {
      {"TscShellContainerClass", true},
      {"RAIL_WINDOW", true},
      {"Transparent Windows Client", true},
      {"CtxICADisp", true},
      {"VMwareUnityHostWndClass", false},  // VMware, but not its console
      {"VMware", false},
      {"VMwareMKSWindow", true},
      {"VMware.Remote.MKS", true},
      {"vmwareMKS", false},  // the prefix is case-sensitive
      {"VMwaremks", false},  // and so is MKS
      {"XVMwareMKS", false},
      {"tscshellcontainerclass", false},
      {"TscShellContainerClass ", false},
      {"RAIL_WINDOWS", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_remote_window_class(c.class_name), c.remote) << c.class_name;
  }
}

// Case is ignored for both answers. Edit must be the whole name, while WindowsForms10.EDIT and
// RichEdit may be followed by more. A RichEdit name is an edit class but not a plain one, and the
// classification cases below rely on that split when they choose how to read the field.
TEST(TargetRules, EditClasses) {
  struct Case {
    const char* class_name;
    bool edit;
    bool plain;
  };
  const Case cases[] = {
      {"Edit", true, true},
      {"EDIT", true, true},
      {"edit", true, true},
      {"WindowsForms10.EDIT.app.0.1", true, true},
      {"windowsforms10.edit", true, true},
      {"RichEdit50W", true, false},
      {"RICHEDIT20A", true, false},
      {"RichEdit", true, false},
      {"Edit2", false, false},
      {"TEdit", false, false},
      {"WindowsForms10.RichEdit.app", false, false},
      {"WindowsForms10.BUTTON.app.0.1", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_edit_class(c.class_name), c.edit) << c.class_name;
    EXPECT_EQ(is_plain_edit_class(c.class_name), c.plain) << c.class_name;
  }
}

TEST(TargetRules, FileNameOfImage) {
  struct Case {
    const char* path;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {R"(C:\Program Files\Practice\Cornerstone.exe)", "Cornerstone.exe"},
      {R"(C:\Windows\notepad.exe\)", "notepad.exe"},
      {"Cornerstone.exe", "Cornerstone.exe"},
      {"/usr/bin/gedit", "gedit"},
      {R"(C:\)", "C:"},
      {R"(\)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file_name_of_image(c.path), c.name) << c.path;
}

TEST(TargetRules, KeysInTheirThreeFormsAndTheWindowKey) {
  // The numbers of the runtime identifier are joined by dots in the order given, and the window
  // number and a colon go in front. The fallback can stay at its defaults because an identifier is
  // present.
  EXPECT_EQ(field_key(65800, element_key(std::vector<std::int32_t>{42, 1234, 4, 5}, {})),
            "65800:42.1234.4.5");
  EXPECT_EQ(field_key(65800, element_key(std::vector<std::int32_t>{-7, 0, 2147483647}, {})),
            "65800:-7.0.2147483647");
  EXPECT_EQ(none_key(65800), "65800:none");
  EXPECT_EQ(none_key(0), "0:none");
  EXPECT_EQ(window_form_key(-5), "-5:window");
  EXPECT_EQ(window_key(65800, std::string("Cornerstone.exe")), "65800:Cornerstone.exe");
  // An unknown process is written as a question mark, so the key still has both of its parts.
  EXPECT_EQ(window_key(0, std::nullopt), "0:?");
  // The smallest 64-bit value is built by subtraction because 9223372036854775808 does not fit a
  // signed literal before the minus is applied.
  EXPECT_EQ(window_key(-9223372036854775807LL - 1, std::nullopt), "-9223372036854775808:?");
}

TEST(TargetRules, ElementKeyFallsBackWithoutARuntimeIdentifier) {
  // Without a runtime identifier the key is the letter n followed by these five values in order,
  // joined by dots. Negative coordinates keep their sign, hence the part ".-12.340".
  const ElementKeyFallback fallback{131090, platform::kControlEdit, "txtNotes", -12, 340};
  EXPECT_EQ(element_key(std::nullopt, fallback), "n131090.50004.txtNotes.-12.340");
  // An identifier that is present but has no numbers is treated like a missing one; otherwise such
  // elements would end up with an empty key.
  EXPECT_EQ(element_key(std::vector<std::int32_t>{}, fallback), "n131090.50004.txtNotes.-12.340");
  EXPECT_EQ(element_key(std::nullopt, ElementKeyFallback{}), "n0.0..0.0");
}

// The baseline is an enabled, focusable edit with both patterns, which classifies as a readable
// multi-line field. Each case below changes just the facts it is about, so a change to these
// defaults shifts the meaning of many rows.
ElementFacts edit_facts() {
  ElementFacts facts;
  facts.control_type = platform::kControlEdit;
  facts.enabled = true;
  facts.keyboard_focusable = true;
  facts.name = "Subjective";
  facts.has_value_pattern = true;
  facts.has_text_pattern = true;
  facts.element_key = "42.7";
  return facts;
}

TEST(TargetRules, ClassifiesTheFocusedElement) {
  const WindowContext window{65800, "65800:Cornerstone.exe", "Cornerstone.exe"};
  struct Case {
    const char* what;
    ElementFacts facts;
    TargetClass expected;
    const char* key;
    bool keeps_name;
    verify::ReadMethod method;
    bool multi_line;
  };
  // Starts from a fresh copy of the baseline each time, so a change made for one row cannot leak
  // into the next.
  auto with = [](auto change) {
    ElementFacts facts = edit_facts();
    change(facts);
    return facts;
  };
  const char* field = "65800:42.7";
  const char* none = "65800:none";
  const Case cases[] = {
      {"edit with both patterns", edit_facts(), TargetClass::Field, field, true,
       verify::ReadMethod::TextPattern, true},
      {"document with value only", with([](ElementFacts& f) {
         f.control_type = platform::kControlDocument;
         f.has_text_pattern = false;
       }),
       TargetClass::Field, field, true, verify::ReadMethod::ValuePattern, true},
      {"custom type with both patterns",
       with([](ElementFacts& f) { f.control_type = platform::kControlCustom; }), TargetClass::Field,
       field, true, verify::ReadMethod::TextPattern, true},
      {"classic single-line Edit without patterns", with([](ElementFacts& f) {
         f.control_type = platform::kControlButton;  // Button-like type: accepted for its window class alone
         // With neither pattern, the window class alone makes this a field, and the text has to
         // come from the window itself. The button case further down has no such class and ends as
         // NoField.
         f.has_value_pattern = f.has_text_pattern = false;
         f.native_window = 131090;
         f.native_class = "Edit";
         f.native_style = 0x50010080;
       }),
       TargetClass::Field, field, true, verify::ReadMethod::WindowText, false},
      {"classic multi-line Edit", with([](ElementFacts& f) {
         // The value pattern is still there, yet a plain edit class reads window text in
         // preference to it; the document case above, with no native class, falls back to
         // ValuePattern. The style differs from the single-line case in bit 4 alone, and that
         // turns multi_line on.
         f.has_text_pattern = false;
         f.native_class = "Edit";
         f.native_style = 0x50010084;
       }),
       TargetClass::Field, field, true, verify::ReadMethod::WindowText, true},
      {"RichEdit50W single-line reads through its text pattern", with([](ElementFacts& f) {
         // For an edit class the style decides, so a style of 0 means single-line even though the
         // same element without a native class counts as multi-line.
         f.native_class = "RichEdit50W";
         f.native_style = 0;
       }),
       TargetClass::Field, field, true, verify::ReadMethod::TextPattern, false},
      {"WinForms edit without text pattern reads window text", with([](ElementFacts& f) {
         f.has_text_pattern = false;
         f.native_class = "WindowsForms10.EDIT.app.0.1";
         f.native_style = 4;
       }),
       TargetClass::Field, field, true, verify::ReadMethod::WindowText, true},
      {"element that says it is single-line", with([](ElementFacts& f) { f.multi_line = false; }),
       TargetClass::Field, field, true, verify::ReadMethod::TextPattern, false},
      {"an edit window's style outranks what the element says", with([](ElementFacts& f) {
         f.native_class = "Edit";
         f.native_style = 0x50010084;
         f.multi_line = false;
       }),
       TargetClass::Field, field, true, verify::ReadMethod::TextPattern, true},
      {"RichEdit without patterns cannot be read", with([](ElementFacts& f) {
         // Window text is used for plain edit classes but not for rich ones, so no way to read
         // remains. The element is still a Field; it is merely reported as not readable.
         f.has_value_pattern = f.has_text_pattern = false;
         f.native_class = "RICHEDIT20W";
       }),
       TargetClass::Field, field, true, verify::ReadMethod::None, false},
      {"disabled password box: disabled wins", with([](ElementFacts& f) {
         // Both refusals apply here, so this row fixes the order of the checks. Refused targets
         // keep the field's key and name but report no read method and no multi-line.
         f.enabled = false;
         f.password = true;
       }),
       TargetClass::Disabled, field, true, verify::ReadMethod::None, false},
      {"password", with([](ElementFacts& f) { f.password = true; }), TargetClass::Password, field,
       true, verify::ReadMethod::None, false},
      {"read-only value", with([](ElementFacts& f) { f.value_read_only = true; }),
       TargetClass::ReadOnly, field, true, verify::ReadMethod::None, false},
      {"read-only flag without a value pattern is ignored", with([](ElementFacts& f) {
         // An edit needs just one of the two patterns to be a field. The read-only flag belongs to
         // the value pattern and means nothing without it.
         f.has_value_pattern = false;
         f.value_read_only = true;
       }),
       TargetClass::Field, field, true, verify::ReadMethod::TextPattern, true},
      {"button without patterns", with([](ElementFacts& f) {
         f.control_type = platform::kControlButton;
         f.has_value_pattern = f.has_text_pattern = false;
       }),
       TargetClass::NoField, none, false, verify::ReadMethod::None, false},
      {"focusable pane without patterns", with([](ElementFacts& f) {
         // Opaque means a focusable surface that offers neither pattern: it can be a target under
         // its own key, but its text cannot be read back.
         f.control_type = platform::kControlPane;
         f.has_value_pattern = f.has_text_pattern = false;
       }),
       TargetClass::Opaque, field, true, verify::ReadMethod::None, true},
      {"focusable group, custom and window surfaces are opaque too", with([](ElementFacts& f) {
         f.control_type = platform::kControlGroup;
         f.has_value_pattern = f.has_text_pattern = false;
       }),
       TargetClass::Opaque, field, true, verify::ReadMethod::None, true},
      {"pane that is not keyboard-focusable", with([](ElementFacts& f) {
         f.control_type = platform::kControlPane;
         f.keyboard_focusable = false;
         f.has_value_pattern = f.has_text_pattern = false;
       }),
       TargetClass::NoField, none, false, verify::ReadMethod::None, false},
      {"pane with only a value pattern", with([](ElementFacts& f) {
         // One pattern is too few for a pane to be a field, and one is too many for it to be
         // opaque, so it falls through to NoField.
         f.control_type = platform::kControlPane;
         f.has_text_pattern = false;
       }),
       TargetClass::NoField, none, false, verify::ReadMethod::None, false},
      {"custom with only a text pattern", with([](ElementFacts& f) {
         f.control_type = platform::kControlWindow;
         f.has_value_pattern = false;
       }),
       TargetClass::NoField, none, false, verify::ReadMethod::None, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = classify_element(window, c.facts);
    EXPECT_EQ(out.target.target_class, c.expected);
    EXPECT_EQ(out.target.key, c.key);
    // NoField loses the name along with the element part of the key, which becomes 65800:none.
    EXPECT_EQ(out.target.field_name, c.keeps_name ? c.facts.name : std::nullopt);
    EXPECT_EQ(out.read_method, c.method);
    EXPECT_EQ(out.target.readable, c.method != verify::ReadMethod::None);
    EXPECT_EQ(out.target.multi_line, c.multi_line);
    EXPECT_FALSE(out.target.remote);
    EXPECT_EQ(out.target.hwnd, 65800);
    EXPECT_EQ(out.target.window_key, "65800:Cornerstone.exe");
    EXPECT_EQ(out.target.process, std::optional<std::string>("Cornerstone.exe"));
    // The element itself is held on to just for the two classes that can be inserted into,
    // although refused ones still report its key.
    const bool keeps = c.expected == TargetClass::Field || c.expected == TargetClass::Opaque;
    EXPECT_EQ(out.keeps_element, keeps);
  }
}

TEST(TargetRecord, MembersInOrderWithReasonOnlyForNone) {
  TargetInfo field;
  field.target_class = TargetClass::Field;
  field.key = "65800:42.1234.4.5";
  field.window_key = "65800:Cornerstone.exe";
  field.hwnd = 65800;
  field.process = "Cornerstone.exe";
  field.field_name = "Objective";
  // Comparing the dumped text rather than single members also catches a changed order, an extra
  // member or a stray reason.
  EXPECT_EQ(target_record(field).dump(),
            R"({"kind":"field","key":"65800:42.1234.4.5","windowKey":"65800:Cornerstone.exe",)"
            R"("hwnd":65800,"process":"Cornerstone.exe","remote":false,"fieldName":"Objective"})");

  TargetInfo remote;
  remote.target_class = TargetClass::Opaque;
  remote.key = "4242:window";
  remote.window_key = "4242:mstsc.exe";
  remote.hwnd = 4242;
  remote.process = "mstsc.exe";
  remote.remote = true;
  EXPECT_EQ(target_record(remote).dump(),
            R"({"kind":"opaque","key":"4242:window","windowKey":"4242:mstsc.exe","hwnd":4242,)"
            R"("process":"mstsc.exe","remote":true,"fieldName":null})");

  // An empty target still writes the full set of members, with null for the unknown process and
  // name, so a reader of the record need not test whether they exist.
  EXPECT_EQ(target_record(empty_target(TargetClass::NoField)).dump(),
            R"({"kind":"none","reason":"no-field","key":"","windowKey":"","hwnd":0,)"
            R"("process":null,"remote":false,"fieldName":null})");

  struct Case {
    TargetClass target_class;
    const char* reason;
  };
  const Case reasons[] = {{TargetClass::ReadOnly, "read-only"},
                          {TargetClass::Disabled, "disabled"},
                          {TargetClass::Password, "password"},
                          {TargetClass::Elevated, "elevated"},
                          {TargetClass::Stale, "stale"}};
  for (const auto& c : reasons) {
    const Json record = target_record(empty_target(c.target_class));
    EXPECT_EQ(record["kind"], "none");
    EXPECT_EQ(record["reason"], c.reason);
    // The reason has to come directly after the kind. Alphabetical order would put fieldName first
    // and fail here.
    EXPECT_EQ(record.begin().key(), "kind");
    EXPECT_EQ(std::next(record.begin()).key(), "reason");
  }
}

}  // namespace
}  // namespace quorvel::insert

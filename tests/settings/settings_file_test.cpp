/*
 * Checks both directions between the text of the settings file and the Settings record. Loading is
 * tested with a table that pairs a text with the record it must give, or with nullopt when the
 * whole file is invalid, followed by tests for key order and nesting depth. Writing is compared
 * byte for byte, and then fed back to the parser to show that a written record loads unchanged.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "settings/json_values.h"

namespace quorvel::settings {
namespace {

Settings defaults() { return Settings{}; }

// Builds an expected record by editing the defaults, so a case names just the fields its text
// changes and the rest are checked to be defaults.
Settings with(const std::function<void(Settings&)>& edit) {
  Settings s;
  edit(s);
  return s;
}

struct LoadCase {
  const char* name;
  // A std::string and not a C string, because some cases hold a NUL byte that would end a C string
  // early.
  std::string text;
  std::optional<Settings> expected;  // nullopt: the file is invalid, every field defaults
};

TEST(SettingsFileLoad, TextToRecord) {
  const Settings full = with([](Settings& s) {
    s.hotkey = "Ctrl+Alt+Q";
    s.allowlist = {"Cornerstone.exe", "avimark.EXE"};
    s.dock = DockMode::Left;
    s.autostart = false;
    s.autostart_initialized = true;
    s.tray = false;
    // The object and the array spelling of this record list the two panel keys in opposite orders,
    // yet both must compare equal to it.
    s.panel = {{"compact", Json(true)}, {"zoom", Json(1.25)}};
  });
  // One bad value invalidates the whole file: with dock "top", the valid hotkey and tray beside it
  // are dropped too. A repeated known member is invalid, while an unknown one such as theme may
  // repeat. The array form goes by position: hotkey, allowlist, dock, autostart,
  // autostartInitialized, tray, panel. A shorter array leaves the rest at their defaults, so
  // ["F8",[],"right"] sets three fields, but an eighth value is refused.
  const std::vector<LoadCase> cases = {
      {"empty object", "{}", defaults()},
      {"only tray false", R"({"tray": false})", with([](Settings& s) { s.tray = false; })},
      {"every member",
       R"({"hotkey":"Ctrl+Alt+Q","allowlist":["Cornerstone.exe","avimark.EXE"],"dock":"left",)"
       R"("autostart":false,"autostartInitialized":true,"tray":false,"panel":{"zoom":1.25,"compact":true}})",
       full},
      {"members in any order", R"({"tray":false,"dock":"right","hotkey":"F8"})", with([](Settings& s) {
         s.tray = false;
         s.dock = DockMode::Right;
         s.hotkey = "F8";
       })},
      {"leading and trailing white space", " \t\r\n{\"tray\":false} \r\n\t",
       with([](Settings& s) { s.tray = false; })},
      {"unknown members skipped whatever their value",
       R"({"theme":{"deep":[1,{"x":null}],"y":"z"},"tray":false,"n":null,"theme":7})",
       with([](Settings& s) { s.tray = false; })},
      {"dock top makes everything default", R"({"dock":"top","hotkey":"Ctrl+Alt+Q","tray":false})",
       std::nullopt},
      {"dock is case-sensitive", R"({"dock":"Right"})", std::nullopt},
      {"a member twice", R"({"tray":false,"tray":false})", std::nullopt},
      {"boolean as text", R"({"tray":"false"})", std::nullopt},
      {"null for a boolean", R"({"autostart":null})", std::nullopt},
      {"number for the hotkey", R"({"hotkey":5})", std::nullopt},
      {"allowlist with a number", R"({"allowlist":["a.exe",1]})", std::nullopt},
      {"allowlist with a nested list", R"({"allowlist":[["a.exe"]]})", std::nullopt},
      {"allowlist as a string", R"({"allowlist":"a.exe"})", std::nullopt},
      {"panel as an array", R"({"panel":[]})", std::nullopt},
      {"panel as null", R"({"panel":null})", std::nullopt},
      {"garbage after the object", R"({"tray":false} x)", std::nullopt},
      {"NUL then garbage after the object", std::string(R"({"dock":"left"})") + '\0' + "garbage",
       std::nullopt},
      {"NUL after the object", std::string(R"({"dock":"left"})") + '\0', std::nullopt},
      {"second value after the object", R"({"tray":false}{})", std::nullopt},
      {"empty file", "", std::nullopt},
      {"only white space", " \n", std::nullopt},
      {"cut short", R"({"tray":false)", std::nullopt},
      {"a comment", R"({/* note */"tray":false})", std::nullopt},
      {"a string", R"("tray")", std::nullopt},
      {"null", "null", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{\"tray\":false}", std::nullopt},
      {"not UTF-8", "{\"hotkey\":\"Ctrl+\xFF\"}", std::nullopt},
      {"lone surrogate escape", R"({"hotkey":"\ud800"})", std::nullopt},
      {"escaped non-ASCII", R"({"hotkey":"Ctrl+\u00e9"})", with([](Settings& s) { s.hotkey = "Ctrl+\xC3\xA9"; })},
      {"number beyond a double in the panel", R"({"panel":{"x":1e999}})", std::nullopt},
      {"seven values as an array",
       R"(["Ctrl+Alt+Q",["Cornerstone.exe","avimark.EXE"],"left",false,true,false,{"compact":true,"zoom":1.25}])",
       full},
      {"leading values as an array", R"(["F8",[],"right"])", with([](Settings& s) {
         s.hotkey = "F8";
         s.dock = DockMode::Right;
       })},
      {"empty array", "[]", defaults()},
      {"eight values as an array", R"(["F8",[],"right",true,true,true,{},1])", std::nullopt},
      {"array with a wrong type", R"([1])", std::nullopt},
      {"array with a bad dock", R"(["F8",[],"up"])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares optionals, so an invalid file (nullopt) is told apart from a valid one that happens
    // to hold the defaults, such as {}.
    EXPECT_EQ(parse_settings_file(c.text), c.expected);
  }
}

TEST(SettingsFileLoad, PanelKeysAndNestedObjectsAreSortedByBytes) {
  const auto loaded = parse_settings_file(
      R"({"panel":{"\u00e9":1,"a":2,"_":3,"B":{"z":1,"a":[{"d":1,"c":2}]},"a":4}})");
  ASSERT_TRUE(loaded);
  std::vector<std::string> keys;
  for (const auto& [key, value] : loaded->panel) keys.push_back(key);
  // Byte order, not alphabetical order: B is 0x42, _ is 0x5F, a is 0x61 and the accented letter
  // starts with 0xC3.
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "_", "a", "\xC3\xA9"}));
  // Sorting also reaches objects inside lists: {"d":1,"c":2} comes back with c first.
  EXPECT_EQ(loaded->panel.at("B").dump(), R"({"a":[{"c":2,"d":1}],"z":1})");
  EXPECT_EQ(loaded->panel.at("a"), Json(4)) << "a repeated preference: the last one counts";
}

// Wraps inner in depth pairs of brackets: nested(2) gives [[]].
std::string nested(std::size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(SettingsFileLoad, DeepNestingNeverExhaustsTheStack) {
  // A parser that calls itself once for each bracket would run out of stack here, before it could
  // report that the text is cut short.
  const std::string deep_unclosed(1'000'000, '[');
  EXPECT_EQ(parse_settings_file(deep_unclosed), std::nullopt);
  // Balanced this time, but read as the array form its first value is a list where the hotkey text
  // belongs.
  EXPECT_EQ(parse_settings_file(nested(1'000'000)), std::nullopt) << "not seven values";

  const auto skipped = parse_settings_file(R"({"unknown":)" + nested(200'000) + R"(,"tray":false})");
  ASSERT_TRUE(skipped) << "an unknown member is skipped however deep it is";
  EXPECT_FALSE(skipped->tray);

  // Preferences are kept, unlike unknown members, so their depth is limited. Exactly
  // kMaxPreferenceDepth lists inside x still load; one more makes the whole file invalid.
  EXPECT_TRUE(parse_settings_file(R"({"panel":{"x":)" + nested(kMaxPreferenceDepth) + "}}"));
  EXPECT_EQ(parse_settings_file(R"({"panel":{"x":)" + nested(kMaxPreferenceDepth + 1) + "}}"),
            std::nullopt);
}

TEST(SettingsFileWrite, ExactBytesOfTheDefaults) {
  // Fixes the member order, the two-space indentation, the one-line form of empty containers and
  // the missing newline at the end. A change to one of these alters the bytes of files users
  // already have.
  EXPECT_EQ(serialise_settings(Settings{}).value(),
            "{\n"
            "  \"hotkey\": \"Ctrl+Shift+E\",\n"
            "  \"allowlist\": [],\n"
            "  \"dock\": \"floating\",\n"
            "  \"autostart\": true,\n"
            "  \"autostartInitialized\": false,\n"
            "  \"tray\": true,\n"
            "  \"panel\": {}\n"
            "}");
}

TEST(SettingsFileWrite, ExactBytesWithNestedPreferencesAndNonAscii) {
  Settings s;
  s.hotkey = "Ctrl+Alt+Q";
  s.allowlist = {"Cornerstone.exe", "\xC3\x84vi.exe"};
  s.dock = DockMode::Left;
  s.autostart = false;
  s.autostart_initialized = true;
  s.tray = false;
  s.panel["zeta"] = Json::parse(R"({"b":1,"a":[],"c":{}})");  // unsorted on purpose
  // One value for both rules on text: the accented letter is written as raw UTF-8, while the line
  // break and the quote are escaped.
  s.panel["alpha"] = "\xC3\xA9\n\"";
  s.panel["list"] = Json::parse(R"([1,"x"])");
  // The panel keys were added as zeta, alpha, list and are written as alpha, list, zeta; inside
  // zeta, b, a, c becomes a, b, c.
  EXPECT_EQ(serialise_settings(s).value(),
            "{\n"
            "  \"hotkey\": \"Ctrl+Alt+Q\",\n"
            "  \"allowlist\": [\n"
            "    \"Cornerstone.exe\",\n"
            "    \"\xC3\x84vi.exe\"\n"
            "  ],\n"
            "  \"dock\": \"left\",\n"
            "  \"autostart\": false,\n"
            "  \"autostartInitialized\": true,\n"
            "  \"tray\": false,\n"
            "  \"panel\": {\n"
            "    \"alpha\": \"\xC3\xA9\\n\\\"\",\n"
            "    \"list\": [\n"
            "      1,\n"
            "      \"x\"\n"
            "    ],\n"
            "    \"zeta\": {\n"
            "      \"a\": [],\n"
            "      \"b\": 1,\n"
            "      \"c\": {}\n"
            "    }\n"
            "  }\n"
            "}");
}

TEST(SettingsFileWrite, WrittenFileLoadsBackToTheSameRecord) {
  Settings s;
  s.hotkey = "Alt+F4";
  s.allowlist = {"a.exe"};
  s.dock = DockMode::Right;
  // Covers the value kinds a preference can nest, with a control character that JSON allows in
  // text only when escaped.
  s.panel["n"] = Json::parse(R"({"k":[true,null,-3,2.5,"\u0001"]})");
  const auto text = serialise_settings(s);
  ASSERT_TRUE(text);
  EXPECT_EQ(parse_settings_file(*text), s);
}

TEST(SettingsFileWrite, InvalidUtf8FailsWithTheLibrarysText) {
  Settings s;
  // The byte 0xFF never occurs in UTF-8, so this text cannot be written as JSON. The failure must
  // come back as an error value and not as an exception.
  s.hotkey = "\xFF";
  const auto text = serialise_settings(s);
  ASSERT_FALSE(text);
  // Looks for one word only, since the rest of the message is the JSON library's wording.
  EXPECT_NE(text.error().find("UTF-8"), std::string::npos) << text.error();
}

}  // namespace
}  // namespace quorvel::settings

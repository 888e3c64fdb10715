#pragma once
// Every native command quorvel-bridge answers, one row each, in the order the Windows
// session asks them (tests/platform/windows/windows_bridge_test.cpp) on a user with no
// settings yet. The Linux bridge's own list must name exactly these commands
// (tests/tools/quorvel_bridge_test.cpp), and so must the Windows bridge's: a command added
// later without a row here turns both red.

#include <string_view>

namespace quorvel::testing {

struct BridgeCommandRow {
  std::string_view command;
  std::string_view args;  // a JSON object
  // The answer line without its id, exactly, as the Windows desktop under Wine gives it;
  // empty where it varies by build or moment (then any {"ok": ...}), its own test looks closer.
  std::string_view answer;
};

inline constexpr BridgeCommandRow kBridgeCommandRows[] = {
    {"app_info", R"({})", ""},
    {"signature", R"({})", R"({"ok":{"state":"unsigned"}})"},
    // An https link would start the prefix's browser, which Wine hands to the host's: the
    // refusal before the desktop is asked is what this session can check.
    {"open_external", R"({"url":"http://quorvel.example/help"})", R"({"err":"Only https links open from quorvel"})"},
    {"test_result", R"({"id":"t-1","result":{"passed":true}})", R"({"err":"The test seam is off in this build"})"},
    {"get_settings", R"({})", R"({"ok":{"dock":"floating","autostart":false,"tray":true}})"},
    {"prefs_save", R"({"prefs":{"fontScale":1.1}})", R"({"ok":null})"},
    {"prefs_load", R"({})", R"({"ok":{"fontScale":1.1}})"},
    {"set_autostart", R"({"enabled":false})", R"({"ok":false})"},
    {"session_set", R"({"value":"{\"access_token\":\"t\u00f6ken\"}"})", R"({"ok":null})"},
    {"session_get", R"({})", R"({"ok":"{\"access_token\":\"t\u00f6ken\"}"})"},
    {"session_delete", R"({})", R"({"ok":null})"},
    {"set_dock", R"({"mode":"right"})", R"({"ok":null})"},
    {"set_panel_activatable", R"({"activatable":true})", R"({"ok":null})"},
    {"show_panel", R"({})", R"({"ok":null})"},
    {"set_hotkey", R"({"combo":"Ctrl+Shift+E"})",
     R"({"ok":{"combo":"Ctrl+Shift+E","active":true,"conflict":false,"allowlist":[]}})"},
    // With a list, the hot key is registered only while a listed program is in front: none is.
    {"set_allowlist", R"({"executables":["quorvel-practice.exe"]})",
     R"({"ok":{"combo":"Ctrl+Shift+E","active":false,"conflict":false,"allowlist":["quorvel-practice.exe"]}})"},
    {"hotkey_status", R"({})",
     R"({"ok":{"combo":"Ctrl+Shift+E","active":false,"conflict":false,"allowlist":["quorvel-practice.exe"]}})"},
    {"get_target", R"({"trigger":"button"})", ""},
    {"window_title", R"({"hwnd":1})", R"({"ok":null})"},
    {"insert", R"({"request":{"text":"Plan","trigger":"button","expectKey":"none","copyOnFail":false}})", ""},
    {"copy_text", R"({"text":"Temp 38.9"})", R"({"ok":true})"},
    {"clear_clipboard", R"({})", R"({"ok":null})"},
    {"show_badge", R"({"text":"Inserted\nSubjective","tone":"success"})", R"({"ok":null})"},
    {"http_fetch", R"({"method":"GET","url":"https://quorvel.example/","headers":{},"body":null})",
     R"({"err":"quorvel does not fetch https://quorvel.example/: only the web app and sign-in addresses are allowed"})"},
    {"check_for_update", R"({})", ""},
    {"restart_to_update", R"({})", R"({"ok":false})"},
};

}  // namespace quorvel::testing

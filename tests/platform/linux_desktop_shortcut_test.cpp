// The shortcut thread on the Linux desktop through quorvel-bridge --desktop linux: the key
// grab and its conflicts, the hot key pressed with XTest, focus and window switches as
// target-changed, and the badge window next to the field.

#include "test_paths.h"

#ifdef QUORVEL_PRACTICE_EXE
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "platform/linux_desktop_session.h"

// Last: Xlib's macros clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quorvel::testing {
namespace {

class LinuxShortcutTest : public LinuxDesktopSessionTest {
 protected:
  void SetUp() override {
    LinuxDesktopSessionTest::SetUp();
    if (HasFatalFailure()) return;
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // Keys going down (true) or up (false) in the order a person's fingers move, `held` between
  // the last key going down and the first coming up.
  void keys(const std::vector<std::pair<KeySym, bool>>& steps,
            std::chrono::milliseconds held = std::chrono::milliseconds(50)) {
    bool was_down = false;
    for (const auto& [key, down] : steps) {
      if (was_down && !down) {
        XSync(display_, False);
        std::this_thread::sleep_for(held);
      }
      XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down ? True : False, CurrentTime);
      was_down = down;
    }
    XSync(display_, False);
  }

  void press(const std::vector<KeySym>& keys) {
    for (KeySym key : keys) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *it), False, CurrentTime);
    }
    XSync(display_, False);
  }

  // The next target-changed whose payload `accept`s, within 15 s.
  template <typename F>
  std::optional<Json> target_changed(F accept) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      auto event = s().wait_for_event("target-changed", std::chrono::seconds(15));
      if (!event) return std::nullopt;
      if (accept((*event)["payload"])) return (*event)["payload"];
    }
    return std::nullopt;
  }

  // Asks for the target until `accept` takes it, for up to 15 s.
  template <typename F>
  bool eventually_target(F accept) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      const Json target = s().call("get_target", {{"trigger", "button"}});
      if (target.contains("ok") && accept(target["ok"])) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // The badge's window: override-redirect, named by us, mapped; nullopt when none is shown.
  std::optional<XWindowAttributes> shown_badge() {
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    std::optional<XWindowAttributes> found;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes;
      if (XFetchName(display_, children[i], &name) && name && std::string(name) == "quorvel badge" &&
          XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable) {
        found = attributes;
      }
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
  }

  Display* display_ = nullptr;
};

TEST_F(LinuxShortcutTest, TheShortcutPressedRaisesHotkey) {
  s().focus("entry", "Subjective");
  const Json status = s().call("hotkey_status", Json::object())["ok"];
  ASSERT_EQ(status["combo"], "Ctrl+Shift+E");
  ASSERT_EQ(status["active"], true);
  press({XK_Control_L, XK_Shift_L, XK_e});
  EXPECT_TRUE(s().wait_for_event("hotkey")) << "no hotkey event after Ctrl+Shift+E";
  // Caps Lock on does not stop the shortcut.
  press({XK_Caps_Lock});
  press({XK_Control_L, XK_Shift_L, XK_e});
  EXPECT_TRUE(s().wait_for_event("hotkey")) << "no hotkey event with Caps Lock on";
  press({XK_Caps_Lock});
}

TEST_F(LinuxShortcutTest, EveryOrderOfLettingGoCountsOnePress) {
  s().focus("entry", "Subjective");
  struct Row {
    const char* how;
    std::vector<std::pair<KeySym, bool>> steps;
  };
  const Row rows[] = {
      {"E first", {{XK_Control_L, true}, {XK_Shift_L, true}, {XK_e, true}, {XK_e, false}, {XK_Shift_L, false},
                   {XK_Control_L, false}}},
      {"modifiers first", {{XK_Control_L, true}, {XK_Shift_L, true}, {XK_e, true}, {XK_Control_L, false},
                           {XK_Shift_L, false}, {XK_e, false}}},
      {"Shift first, then E, then Ctrl", {{XK_Shift_L, true}, {XK_Control_L, true}, {XK_e, true},
                                         {XK_Shift_L, false}, {XK_e, false}, {XK_Control_L, false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    // Each order twice: the second press must not be taken for a repeat of the first.
    for (int time = 0; time < 2; ++time) {
      keys(row.steps);
      EXPECT_TRUE(s().wait_for_event("hotkey", std::chrono::seconds(5))) << "press " << time + 1 << " was lost";
    }
  }
}

TEST_F(LinuxShortcutTest, AHeldShortcutKeepsItsFieldAndCountsWhenLetGo) {
  s().focus("entry", "Subjective");
  // While the grabbed key is down the toolkit reports the field as unfocused; the field is
  // still the target then.
  keys({{XK_Control_L, true}, {XK_Shift_L, true}, {XK_e, true}});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Json held = s().call("get_target", {{"trigger", "hotkey"}});
  // The press is told when the key comes up, however long it was held.
  const bool told_while_held = s().wait_for_event("hotkey", std::chrono::milliseconds(400)).has_value();
  keys({{XK_e, false}, {XK_Shift_L, false}, {XK_Control_L, false}});
  EXPECT_EQ(held["ok"]["kind"], "field") << held.dump();
  EXPECT_EQ(held["ok"]["fieldName"], "Subjective");
  EXPECT_FALSE(told_while_held);
  EXPECT_TRUE(s().wait_for_event("hotkey")) << "no hotkey event once the keys came up";
}

TEST_F(LinuxShortcutTest, AProgramThatDoesNotAnswerCostsOneBoundedRead) {
  // A program started a moment ago, then stopped: the accessibility library would wait 15 s
  // on each of its reads.
  LineChild stopped(QUORVEL_PRACTICE_EXE, {"Stopped practice window"});
  ASSERT_EQ(stopped.read_line(std::chrono::seconds(30)), "ready");
  ASSERT_TRUE(eventually_target([](const Json& t) { return t["fieldName"] == "Subjective" && t["kind"] == "field"; }));
  ::kill(stopped.pid(), SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  const Json target = s().call("get_target", {{"trigger", "hotkey"}});
  const auto took = std::chrono::steady_clock::now() - start;
  ::kill(stopped.pid(), SIGCONT);
  EXPECT_EQ(target["ok"]["kind"], "none") << target.dump();
  EXPECT_EQ(target["ok"]["reason"], "no-field");
  // Far below the library's own 15 s, far above our 300 ms limit for one read.
  EXPECT_LT(took, std::chrono::seconds(5));
  stopped.send("quit");
  stopped.finish();
}

TEST_F(LinuxShortcutTest, AShortcutHeldByAnotherClientIsAConflict) {
  // Another client grabs Ctrl+Alt+K first.
  const KeyCode k = XKeysymToKeycode(display_, XK_k);
  XGrabKey(display_, k, ControlMask | Mod1Mask, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
  XSync(display_, False);
  const Json taken = s().call("set_hotkey", {{"combo", "Ctrl+Alt+K"}});
  ASSERT_TRUE(taken.contains("ok")) << taken.dump();
  EXPECT_EQ(taken["ok"]["conflict"], true);
  EXPECT_EQ(taken["ok"]["active"], false);

  // Once the other client lets go, the same combination can be ours.
  XUngrabKey(display_, k, ControlMask | Mod1Mask, DefaultRootWindow(display_));
  XSync(display_, False);
  const Json back = s().call("set_hotkey", {{"combo", "Ctrl+Shift+E"}});
  EXPECT_EQ(back["ok"]["active"], true);
  const Json free = s().call("set_hotkey", {{"combo", "Ctrl+Alt+K"}});
  EXPECT_EQ(free["ok"]["conflict"], false);
  EXPECT_EQ(free["ok"]["active"], true);
  EXPECT_EQ(s().call("set_hotkey", {{"combo", "Ctrl+Shift+E"}})["ok"]["active"], true);
}

TEST_F(LinuxShortcutTest, FocusAndWindowChangesRaiseTargetChanged) {
  s().focus("entry", "Subjective");
  s().practice("focus notes");
  const auto notes = target_changed([](const Json& p) { return p["fieldName"] == "Clinical notes"; });
  ASSERT_TRUE(notes) << "no target-changed for the notes field";
  EXPECT_EQ((*notes)["kind"], "field");
  EXPECT_EQ((*notes)["process"], "quorvel-practice");

  // A second window of another program comes to the front.
  LineChild second(QUORVEL_PRACTICE_EXE, {"Second practice window"});
  ASSERT_EQ(second.read_line(std::chrono::seconds(30)), "ready");
  const auto other = target_changed([&](const Json& p) { return p["hwnd"] != (*notes)["hwnd"]; });
  ASSERT_TRUE(other) << "no target-changed for the second window";
  EXPECT_EQ((*other)["fieldName"], "Subjective");
  EXPECT_NE((*other)["windowKey"], (*notes)["windowKey"]);
  second.send("quit");
  second.finish();
}

TEST_F(LinuxShortcutTest, TheBadgeAppearsNextToTheFieldAndGoes) {
  s().practice("set entry " + Json("Seen today.").dump());
  const Json target = s().focus("entry", "Subjective");
  ASSERT_EQ(target["kind"], "field");
  const auto before_focus = s().call("get_target", {{"trigger", "button"}})["ok"]["key"];

  ASSERT_EQ(s().call("show_badge", {{"text", "Inserted: Subjective"}, {"tone", "success"}})["ok"], Json());
  std::optional<XWindowAttributes> badge;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(badge = shown_badge()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(badge) << "no badge window on screen";
  EXPECT_GT(badge->width, 20);
  EXPECT_GT(badge->height, 10);

  // Next to the field: inside the practice window's area, near its first row.
  XWindowAttributes window;
  Window child = None;
  int x = 0, y = 0;
  const Window practice = static_cast<Window>(target["hwnd"].get<std::int64_t>());
  ASSERT_TRUE(XGetWindowAttributes(display_, practice, &window));
  XTranslateCoordinates(display_, practice, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  EXPECT_GE(badge->x, x);
  EXPECT_LE(badge->x, x + window.width);
  EXPECT_GE(badge->y, y);
  EXPECT_LE(badge->y, y + 120);

  // The badge never takes the focus.
  EXPECT_EQ(s().call("get_target", {{"trigger", "button"}})["ok"]["key"], before_focus);

  // A success badge goes after its time (2.5 s); a generous bound only against a hang.
  const auto gone_by = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (shown_badge() && std::chrono::steady_clock::now() < gone_by) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(shown_badge()) << "the badge stayed on screen";
}

}  // namespace
}  // namespace quorvel::testing
#endif

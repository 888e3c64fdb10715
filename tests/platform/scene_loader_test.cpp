// Scene files: the documented example loads into the desktop it describes, and a bad scene
// is refused with a message that says where and what — in tests and in quorvel-bridge.

#include "platform/fake/scene_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"
#include "support/temp_folder.h"
#include "tools/child_process.h"
#include "test_paths.h"

namespace quorvel::platform::fake {
namespace {

// Both the in-process test and the bridge test load this file, so a change to the example has to
// satisfy both.
const std::string kExample = std::string(QUORVEL_TEST_DATA_DIR) + "/scenes/example.json";

TEST(SceneLoader, TheExampleSceneBuildsTheDesktopItDescribes) {
  auto made = load_fake_desktop_platform(kExample);
  ASSERT_TRUE(made.ok()) << made.error();
  Desktop& desktop = *made->platform->desktop;
  EXPECT_EQ(desktop.foreground_window(), 65800);
  // 65802 is a control inside the top-level window 65800. The checks below rely on the two sharing
  // one process and one thread.
  EXPECT_EQ(desktop.root_ancestor(65802), 65800);
  EXPECT_EQ(desktop.window_thread_process(65802).process_id, 4242u);
  EXPECT_EQ(desktop.window_thread_process(65802).thread_id, desktop.window_thread_process(65800).thread_id);
  EXPECT_EQ(desktop.class_name(65802), "WindowsForms10.EDIT.app.0.1");
  // Masking and comparing with the same constant requires all of its bits to be set and ignores
  // the other styles.
  EXPECT_EQ(desktop.window_style(65802) & kStyleMultiLine, kStyleMultiLine);
  EXPECT_EQ(desktop.process_image_path(4242), "C:\\Program Files\\Cornerstone\\Cornerstone.exe");
  EXPECT_EQ(desktop.process_integrity(5151).level, kIntegrityHigh);
  EXPECT_EQ(desktop.own_integrity().level, kIntegrityMedium);
  EXPECT_EQ(desktop.current_process_id(), 100u);
  EXPECT_TRUE(desktop.is_key_down(kVkShift));

  // The caret is asked for by the top-level window's thread, but the answer names the control that
  // holds it. The rectangle is 1 wide and 16 high (40 to 41, 6 to 22).
  auto caret = desktop.gui_thread_caret(desktop.window_thread_process(65800).thread_id);
  ASSERT_TRUE(caret);
  EXPECT_EQ(caret->window, 65802);
  EXPECT_EQ(caret->caret, (Rect{40, 6, 41, 22}));

  Clipboard& clipboard = *made->platform->clipboard;
  EXPECT_EQ(clipboard.sequence_number(), 7u);
  EXPECT_TRUE(clipboard.is_format_available(kCfUnicodeText));
  // Registered format names ignore case on Windows, so the lower-case spelling has to lead to the
  // scene's format.
  EXPECT_TRUE(clipboard.is_format_available(clipboard.register_format("html format")));

  auto client = made->platform->automation->create_client();
  ASSERT_TRUE(client.ok());
  // The same field is now reached through automation, and its handle and process must agree with
  // what the window calls gave above.
  auto element = (*client)->focused_element();
  ASSERT_TRUE(element);
  EXPECT_EQ(element->name(), "Subjective");
  EXPECT_EQ(element->native_window(), 65802);
  EXPECT_EQ(element->process_id(), 4242u);
  auto reading = element->read_text_pattern();
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->text, u"Seen today.");
  // "Seen today." has 11 characters, so start and end at 11 mean an empty selection behind the
  // last one.
  EXPECT_EQ(reading->selection, (TextSelection{11, 11}));

  // The timeline: the shortcut's keys come up, another program copies at 2 s.
  made->clock->advance(45);
  EXPECT_FALSE(desktop.is_key_down('E'));
  // Shift was down before the clock moved, so its release comes from the timeline and was not
  // there from the start.
  EXPECT_FALSE(desktop.is_key_down(kVkShift));
  made->clock->advance(2000);
  EXPECT_EQ(made->desktop->clipboard_text(), "copied later");
  // A copy must also raise the sequence number from the scene's 7, because that is how a program
  // notices a clipboard change without reading it.
  EXPECT_GT(clipboard.sequence_number(), 7u);
}

struct BadScene {
  const char* json;
  // The parse test looks for this text anywhere in the error, so a row may give just a part of it.
  // The build test compares the whole error, so its rows must be complete.
  const char* message;
};

TEST(SceneLoader, BadScenesAreRefusedWithWhereAndWhat) {
  // Places are counted from 0: of two processes with id 9, the second is reported as processes[1],
  // and in ["shift", "e"] the refused key is keysDown[1]. Several rows use process 9 without
  // listing it and still expect another message, because parsing checks the shape and values of
  // the JSON and leaves references between its parts to the build step. For the text "ab" the
  // valid selection offsets are 0, 1 and 2, so [0, 3] is refused.
  const BadScene cases[] = {
      {"[1, 2]", "scene: expected an object"},
      {"{\"windws\": []}", "unknown key \"windws\""},
      {"{\"windows\": [{\"handle\": 5, \"process\": 9, \"titel\": \"x\"}]}", "windows[0]: unknown key \"titel\""},
      {"{\"windows\": [{\"process\": 9}]}", "windows[0]: missing \"handle\""},
      {"{\"windows\": [{\"handle\": 5}]}", "windows[0]: a top-level window needs \"process\""},
      {"{\"windows\": [{\"handle\": \"5\", \"process\": 9}]}", "windows[0].handle: expected a whole number"},
      {"{\"processes\": [{\"id\": 9}, {\"id\": 9}]}", "processes[1]: process 9 is listed twice"},
      {"{\"processes\": [{\"id\": 9, \"integrity\": \"root\"}]}", "processes[0].integrity: expected low, medium"},
      {"{\"windows\": [{\"handle\": 5, \"process\": 9, \"field\": {\"text\": \"ab\", \"selection\": [0, 3]}}]}",
       "windows[0].field.selection: expected [start, end], each from 0 to the text's length 2"},
      {"{\"windows\": [{\"handle\": 5, \"process\": 9, \"field\": {\"paste\": {\"maxLength\": -1}}}]}",
       "windows[0].field.paste.maxLength: expected a whole number from 0"},
      {"{\"windows\": [{\"handle\": 5, \"process\": 9, \"field\": {\"paste\": {\"lineBreaks\": \"cr\"}}}]}",
       "windows[0].field.paste.lineBreaks: expected \"lf\" or \"crlf\""},
      {"{\"windows\": [{\"handle\": 5, \"process\": 9, \"field\": {\"fails\": [\"title\"]}}]}",
       "windows[0].field.fails[0]: expected one of"},
      {"{\"windows\": [{\"handle\": 5, \"process\": 9, \"field\": {\"controlType\": \"slider\"}}]}",
       "windows[0].field.controlType: expected a number or one of"},
      {"{\"clipboard\": {\"formats\": [{\"format\": 13}]}}",
       "clipboard.formats[0]: give exactly one of \"text\", \"hex\", \"size\", \"uint32\""},
      {"{\"clipboard\": {\"formats\": [{\"format\": 8, \"hex\": \"0g\"}]}}", "clipboard.formats[0].hex: expected pairs"},
      {"{\"keysDown\": [\"shift\", \"e\"]}", "keysDown[1]: expected a virtual-key code"},
      {"{\"timeline\": [{\"do\": \"keyUp\", \"key\": 16}]}", "timeline[0]: missing \"at\""},
      {"{\"timeline\": [{\"at\": 5, \"do\": \"explode\"}]}", "timeline[0].do: expected one of"},
      {"{\"timeline\": [{\"at\": 5, \"do\": \"closeWindow\"}]}", "timeline[0]: \"closeWindow\" needs \"window\""},
      {"{\"timeline\": [{\"at\": 5, \"do\": \"keyUp\", \"key\": 16, \"window\": 3}]}", "timeline[0]: unknown key \"window\""},
      {"{\"timeline\": [{\"at\": 50, \"do\": \"holdClipboard\", \"until\": 10}]}", "timeline[0].until: is before \"at\""},
      {"{\"sendInputInserts\": 5}", "sendInputInserts: expected a whole number from 0 to 4"},
      {"{\"automation\": \"no\"}", "automation: expected true or false"},
      {"{\"windows\": [", "not valid JSON"},
      {"{\"self\": 1E400}", "not valid JSON"},  // a number beyond a double once ended the program
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Parsing alone must refuse these scenes; no desktop is built here.
    auto scene = parse_scene_text(c.json);
    ASSERT_FALSE(scene.ok());
    EXPECT_NE(scene.error().find(c.message), std::string::npos) << scene.error();
  }
}

TEST(SceneLoader, ReferencesThatDoNotResolveAreRefusedWhenTheDesktopIsBuilt) {
  // These messages name a window by its handle and a timeline step by its time, not by its place
  // in the JSON. Rows aimed at a native window or a focusField step also list process 9, so that
  // the reference under test is the only one that does not resolve.
  const BadScene cases[] = {
      {"{\"windows\": [{\"handle\": 5, \"process\": 9}]}", "window 5: process 9 is not a process of the scene"},
      {"{\"windows\": [{\"handle\": 6, \"parent\": 5}]}", "window 6: parent 5 is not a window of the scene"},
      {"{\"processes\": [{\"id\": 9}], \"windows\": [{\"handle\": 5, \"process\": 9, \"field\": {\"nativeWindow\": 7}}]}",
       "window 5: the field's native window 7 is not a window of the scene"},
      {"{\"foreground\": 5}", "foreground 5 is not a window of the scene"},
      {"{\"timeline\": [{\"at\": 5, \"do\": \"foreground\", \"window\": 8}]}",
       "timeline at 5 ms: window 8 is not a window of the scene"},
      {"{\"processes\": [{\"id\": 9}], \"windows\": [{\"handle\": 5, \"process\": 9}],"
       " \"timeline\": [{\"at\": 7, \"do\": \"focusField\", \"window\": 5, \"field\": {\"nativeWindow\": 6}}]}",
       "timeline at 7 ms: the field's native window 6 is not a window of the scene"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto scene = parse_scene_text(c.json);
    // The scene has to parse first, which shows that the failure below comes from building the
    // desktop.
    ASSERT_TRUE(scene.ok()) << scene.error();
    auto made = make_fake_desktop_platform(*scene);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), c.message);
  }
}

TEST(SceneLoader, AMissingFileIsNamed) {
  auto made = load_fake_desktop_platform("/nonexistent/scene.json");
  ASSERT_FALSE(made.ok());
  // The loader puts "scene", the path and a colon in front of the reason, so a message seen alone
  // still tells which file it concerns.
  EXPECT_EQ(made.error(), "scene /nonexistent/scene.json: cannot be read");
}

TEST(SceneLoader, TheBridgeExitsOneWithTheSceneError) {
  quorvel::testing::TempFolder folder;
  const std::string path = (folder / "bad_scene.json").string();
  // The class is a number where a string is due. Process 9 is not listed either, but that would
  // come up only when the desktop is built, and parsing stops before then.
  quorvel::testing::write_file(path, "{\"windows\": [{\"handle\": 5, \"process\": 9, \"class\": 3}]}");
  const auto bad = quorvel::testing::run_child(QUORVEL_BRIDGE_EXE, {"--desktop", "fake", "--scene", path}, "");
  EXPECT_EQ(bad.exit_code, 1);
  // The text is searched for rather than compared, so the program may print more around it. It
  // joins the path with the place inside the scene.
  EXPECT_NE(bad.err.find("scene " + path + ": windows[0].class: expected a string"), std::string::npos)
      << bad.err;

  // The same arguments with a good scene give 0, so the 1 above is due to the scene and not to the
  // command line.
  EXPECT_EQ(quorvel::testing::run_child(QUORVEL_BRIDGE_EXE, {"--desktop", "fake", "--scene", kExample}, "").exit_code,
            0);
}

}  // namespace
}  // namespace quorvel::platform::fake

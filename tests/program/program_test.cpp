// The quorvel program in a headless desktop session (Xvfb, openbox, a session bus): its
// window, the page inside it, single instance and sign-in links, closing, quitting, the
// first start's registration and a start that cannot happen.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "program/fake_tray_host.h"
#include "program/running_program.h"
#include "tools/child_process.h"

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// A missing file reads as empty text, which lets the checks below poll for a file the program has
// not written yet.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Json settings_of(const ProgramHome& home) {
  // Parsing without exceptions: a missing or broken settings file gives a discarded value, which
  // the is_object() check catches.
  return Json::parse(read_text(home.settings_file()), nullptr, false);
}

// Runs the program to its end with the same home environment as the one already running, so it
// meets that one and should hand over and leave within the 20 seconds.
ChildRun launch_again(const ProgramHome& home, const std::vector<std::string>& args) {
  return run_child(QUORVEL_PROGRAM_EXE, args, "", home.env(), 20s);
}

// Whether the running program has the shared library mapped.
bool maps_library(pid_t pid, const std::string& name) {
  // The leading slash ties the match to the start of a file name, while the open end lets
  // "libcurl.so.4" also match a mapped libcurl.so.4.8.0.
  return read_text("/proc/" + std::to_string(pid) + "/maps").find("/" + name) != std::string::npos;
}

std::vector<Json> events_named(const RunningProgram& program, const std::string& name) {
  std::vector<Json> found;
  for (const Json& event : program.events()) {
    // An event is a pair of name and payload; the payloads keep the order in which events() lists
    // them.
    if (event.at(0) == name) found.push_back(event.at(1));
  }
  return found;
}

TEST(Program, ShowsThePanelWithThePageInsideAndNothingElse) {
  ProgramHome home;
  RunningProgram program(home);
  ASSERT_TRUE(program.wait_until_ready()) << "the panel with its page did not appear";

  ASSERT_EQ(program.windows().size(), 1u);
  const WindowFacts facts = program.window_facts();
  EXPECT_EQ(facts.width, 400);
  EXPECT_EQ(facts.height, 720);
  EXPECT_EQ(facts.min_width, 320);
  EXPECT_EQ(facts.min_height, 420);
  EXPECT_FALSE(facts.takes_focus) << "the panel must not take the focus until the page asks";
  EXPECT_TRUE(facts.above) << "the panel stays on top";

  // evaluate() takes the body of a function, hence the return, and gives the result back as JSON.
  EXPECT_EQ(program.evaluate("return document.title"), "quorvel");
  EXPECT_EQ(program.evaluate("return location.href"), "quorvel-panel://page/index.html");
  EXPECT_EQ(program.evaluate("return typeof window.__quorvelTestBridge"), "undefined");
  EXPECT_EQ(program.evaluate("return document.styleSheets[0].cssRules.length > 0"), true)
      << "the page's style sheet did not apply";
  EXPECT_EQ(program.evaluate("return import('./auth-client.js').then((module) => typeof module.createAuthClient)"),
            "function")
      << "the auth client's file, which the page loads on first use, is not served";

  // The picture shows the settled page: loading is over and its fade has ended.
  EXPECT_TRUE(eventually([&] { return program.evaluate("return document.querySelector('.startup') === null") == Json(true); }))
      << "the start-up screen stayed";
  std::filesystem::create_directories(QUORVEL_SCREENSHOT_DIR);
  const auto shot = run_child(QUORVEL_SCREENSHOT_EXE,
                              {std::string(QUORVEL_SCREENSHOT_DIR) + "/program-panel.png", "--title", "quorvel"}, "");
  EXPECT_EQ(shot.exit_code, 0) << shot.err;

  // Asked to maximise (the window manager may still offer it), the panel keeps its size.
  program.request_maximise();
  // The pause gives the request time to act. Without it the next check could pass at once, before
  // the window manager had maximised anything.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(eventually([&] { return !program.window_facts().maximised; })) << "the panel stayed maximised";
  EXPECT_EQ(program.window_facts().width, 400);

  EXPECT_EQ(program.signal_and_wait(SIGTERM), 0);
}

TEST(Program, ThePageReachesNoNetworkAndNoOtherPageDirectly) {
  ProgramHome home;
  RunningProgram program(home);
  ASSERT_TRUE(program.wait_until_ready());
  // The policy blocks the connection before any network is tried.
  EXPECT_EQ(program.evaluate(R"js(
      return await new Promise((resolve) => {
        document.addEventListener("securitypolicyviolation",
            (event) => resolve("refused by " + event.effectiveDirective), { once: true });
        const request = new XMLHttpRequest();
        request.open("GET", "https://example.org/");
        request.send();
        setTimeout(() => resolve("no refusal"), 5000);
      });)js"),
            "refused by connect-src");
  // The listener is in place before the frame gets its address, so the refusal cannot be missed.
  // After five seconds the promise settles with another text, and a policy that lets the frame
  // through fails the comparison instead of hanging the test.
  EXPECT_EQ(program.evaluate(R"js(
      const frame = document.createElement("iframe");
      return await new Promise((resolve) => {
        document.addEventListener("securitypolicyviolation",
            (event) => resolve("refused by " + event.effectiveDirective), { once: true });
        frame.src = "https://example.org/";
        document.body.appendChild(frame);
        setTimeout(() => resolve("no refusal"), 5000);
      });)js"),
            "refused by frame-src");
  // The page's own fetch goes through http_fetch, whose allow list names what it refuses.
  const Json refused = program.evaluate(
      "try { await fetch('https://example.org/data'); return 'fetched'; } catch (e) { return e.message; }");
  // Only the address is looked for in the message; "fetched", the answer of a request that went
  // through, does not contain it.
  EXPECT_NE(refused.get<std::string>().find("https://example.org/data"), std::string::npos) << refused;
  // Navigating away is refused and a link to a new window opens nothing.
  program.evaluate("location.href = 'https://example.org/'; return null");
  program.evaluate(R"js(
      const link = document.createElement("a");
      link.href = "quorvel-panel://page/index.html";
      link.target = "_blank";
      document.body.appendChild(link);
      link.click();
      return null;)js");
  // Navigation and new windows can happen after the script has returned, so an immediate check
  // might see the old state in either case.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(program.evaluate("return location.href"), "quorvel-panel://page/index.html");
  EXPECT_EQ(program.windows().size(), 1u);
  EXPECT_EQ(program.signal_and_wait(SIGTERM), 0);
}

TEST(Program, ASecondLaunchHandsOverItsLinksAndStartsNothing) {
  ProgramHome home;
  RunningProgram program(home);
  ASSERT_TRUE(program.wait_until_ready());
  // libcurl and its libraries are opened at the first URL read (here the first link), not
  // while the panel starts.
  EXPECT_FALSE(maps_library(program.pid(), "libcurl.so.4")) << "the start opened libcurl";

  struct Case {
    std::string link;
    // Empty when the link must not reach the page.
    std::optional<std::string> emitted;
  };
  // A capitalised scheme is lowered and a space becomes %20, but the host has to be spelled "auth"
  // exactly, while the path may end in more slashes. What is refused differs in host spelling,
  // path or scheme, or is no link.
  const std::vector<Case> cases = {
      {"quorvel://auth/callback?code=x&state=y", "quorvel://auth/callback?code=x&state=y"},
      {"quorvel://auth/callback/?code=2", "quorvel://auth/callback/?code=2"},
      {"quorvel://auth/callback///#frag", "quorvel://auth/callback///#frag"},
      {"QUORVEL://auth/callback?code=3", "quorvel://auth/callback?code=3"},
      {"quorvel://auth/callback?code=a b", "quorvel://auth/callback?code=a%20b"},
      {"quorvel://auth/other?code=x", std::nullopt},
      {"quorvel://AUTH/callback?code=x", std::nullopt},
      {"https://auth/callback?code=x", std::nullopt},
      {"--autostart", std::nullopt},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    const ChildRun second = launch_again(home, {c.link});
    // A refused link is no failure of the second launch: it ends with 0 for those too.
    EXPECT_EQ(second.exit_code, 0) << c.link << ": " << second.err;
    if (c.emitted) expected.push_back(*c.emitted);
  }
  // Five of the nine cases expect an event. The short pause afterwards lets a wrongly passed sixth
  // one arrive, which the exact comparison then finds; the order holds because each launch has
  // ended before the next begins.
  ASSERT_TRUE(program.wait_for_event("auth-callback", expected.size()));
  std::this_thread::sleep_for(300ms);
  std::vector<std::string> emitted;
  for (const Json& payload : events_named(program, "auth-callback")) emitted.push_back(payload.get<std::string>());
  EXPECT_EQ(emitted, expected);
  // Counterpart to the check before the first link: together they show that the library is opened
  // in between and not at the start.
  EXPECT_TRUE(maps_library(program.pid(), "libcurl.so.4")) << "the links were read without libcurl";
  // Still one program with one window.
  EXPECT_EQ(quorvel_windows().size(), 1u);
  EXPECT_EQ(program.signal_and_wait(SIGTERM), 0);
}

TEST(Program, ClosingWithTheTrayOnHidesAndASecondLaunchBringsThePanelBack) {
  ProgramHome home;
  RunningProgram program(home);
  ASSERT_TRUE(program.wait_until_ready());
  program.request_close();
  ASSERT_TRUE(eventually([&] { return !program.window_viewable(); })) << "the panel did not hide";
  // wait_for_exit gives no value while the program is still running, so false here means it lives
  // on.
  EXPECT_FALSE(program.wait_for_exit(500ms)) << "the program ended although the tray is on";

  EXPECT_EQ(launch_again(home, {}).exit_code, 0);
  EXPECT_TRUE(eventually([&] { return program.window_viewable(); })) << "the panel did not come back";
  EXPECT_EQ(program.signal_and_wait(SIGTERM), 0);
}

TEST(Program, DockingReservesTheScreenEdgeUntilThePanelHides) {
  ProgramHome home;
  RunningProgram program(home);
  ASSERT_TRUE(program.wait_until_ready());
  EXPECT_TRUE(program.strut().empty());

  // The session's screen is 1280 x 800 with nothing else reserving space.
  program.post_command("set_dock", {{"mode", "right"}});
  ASSERT_TRUE(eventually([&] { return !program.strut().empty(); })) << "no strut after docking right";
  // The strut lists the reserved widths as left, right, top, bottom, followed by the start and end
  // of each edge. Entries 6 and 7 are therefore the right edge's vertical span: 0 to 799 covers
  // all 800 rows, the end being included.
  const std::vector<long> right = program.strut();
  EXPECT_EQ(right[1], 380) << "reserves 380 pixels at the right edge";
  EXPECT_EQ(right[6], 0);
  EXPECT_EQ(right[7], 799);
  // Frames are left, top, right, bottom: 1280 - 380 = 900 for the left side.
  EXPECT_TRUE(eventually([&] { return program.frame() == std::vector<int>{900, 0, 1280, 800}; }))
      << "frame " << ::testing::PrintToString(program.frame());

  program.post_command("set_dock", {{"mode", "left"}});
  // Emptiness is checked first because the strut may be gone for a moment between the two sides,
  // and indexing it then would be out of range.
  ASSERT_TRUE(eventually([&] { return !program.strut().empty() && program.strut()[0] == 380; }));
  EXPECT_EQ(program.strut()[1], 0);
  EXPECT_TRUE(eventually([&] { return program.frame() == std::vector<int>{0, 0, 380, 800}; }))
      << "frame " << ::testing::PrintToString(program.frame());
  // The file is read without polling: the setting must be saved by the time the frame has moved.
  EXPECT_NE(read_text(home.settings_file()).find("\"dock\": \"left\""), std::string::npos);

  // Hidden to the tray, the panel gives the edge back; shown again, it takes it again.
  program.request_close();
  EXPECT_TRUE(eventually([&] { return program.strut().empty(); })) << "the strut stayed while hidden";
  EXPECT_EQ(launch_again(home, {}).exit_code, 0);
  EXPECT_TRUE(eventually([&] { return !program.strut().empty(); })) << "no strut after showing again";

  program.post_command("set_dock", {{"mode", "floating"}});
  EXPECT_TRUE(eventually([&] { return program.strut().empty(); }));
  EXPECT_EQ(program.signal_and_wait(SIGTERM), 0);
}

TEST(Program, FloatingAfterDockingSitsBesideTheRightEdgeOfTheWholeScreen) {
  ProgramHome home;
  RunningProgram program(home);
  ASSERT_TRUE(program.wait_until_ready());
  // 1280 x 800 with nothing else reserved: 400 x 720, 24 pixels from the right, centred.
  const std::vector<int> docked{900, 0, 1280, 800};
  // Left 1280 - 24 - 400 = 856, right 856 + 400 = 1256, top (800 - 720) / 2 = 40, bottom 40 + 720
  // = 760.
  const std::vector<int> floating{856, 40, 1256, 760};
  // The window manager learns late that the side bar is gone; several rounds give that
  // race its chances.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    program.post_command("set_dock", {{"mode", "right"}});
    // Both the strut and the frame have to arrive before the next command, so that each round
    // starts from a fully docked panel. An ASSERT, because undocking from anything else would
    // prove nothing.
    ASSERT_TRUE(eventually([&] { return !program.strut().empty() && program.frame() == docked; }))
        << "frame " << ::testing::PrintToString(program.frame());
    program.post_command("set_dock", {{"mode", "floating"}});
    EXPECT_TRUE(eventually([&] { return program.strut().empty() && program.frame() == floating; }, 3s))
        << "frame " << ::testing::PrintToString(program.frame());
  }
  EXPECT_EQ(program.signal_and_wait(SIGTERM), 0);
}

TEST(Program, ClosingWithTheTrayOffEndsTheProgram) {
  ProgramHome home;
  // autostartInitialized keeps the first-start registration out of this test; the tray flag is
  // what decides the effect of closing.
  write_file(home.settings_file(), R"({"tray": false, "autostartInitialized": true})");
  RunningProgram program(home);
  ASSERT_TRUE(program.wait_until_ready());
  program.request_close();
  EXPECT_EQ(program.wait_for_exit(), 0);
  EXPECT_TRUE(eventually([] { return quorvel_windows().empty(); }));
}

TEST(Program, TheTrayItemRegistersOnceAndItsMenuWorksOverTheBus) {
  // Declared before the program, so the watcher is set up when the program starts and outlives it
  // at the end of the test.
  FakeTrayHost tray_host;
  ProgramHome home;
  RunningProgram program(home);
  ASSERT_TRUE(program.wait_until_ready());
  ASSERT_TRUE(eventually([&] { return tray_host.registrations().size() == 1; })) << "no tray item registered";
  EXPECT_EQ(launch_again(home, {}).exit_code, 0);
  // Time for a second registration to show up, if the second launch made one.
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(tray_host.registrations().size(), 1u) << "a second launch made a second tray item";
  const std::string item = tray_host.registrations()[0];
  const std::string menu_path = "/StatusNotifierItem/Menu";

  // A click shows the panel rather than the menu, and hovering shows no tool tip.
  const auto property = [&](const std::string& name) {
    // The reply is compared as GVariant text: Get wraps the value in a variant, hence the angle
    // brackets inside the tuple.
    return call_bus(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                    "('org.kde.StatusNotifierItem', '" + name + "')");
  };
  EXPECT_EQ(property("ItemIsMenu"), "(<false>,)");
  EXPECT_EQ(property("ToolTip"), "(<('', @a(iiay) [], '', '')>,)");

  // Parent 0 is the menu's root, depth -1 asks for the whole tree and the empty list for every
  // property.
  const std::string layout = call_bus(item, menu_path, "com.canonical.dbusmenu", "GetLayout", "(0, -1, @as [])");
  const auto show = layout.find("'Show quorvel'");
  const auto settings = layout.find("'Settings…'");
  const auto separator = layout.find("'separator'");
  const auto quit = layout.find("'Quit quorvel'");
  // Asking for the last entry alone is enough: npos is the largest value, so a missing earlier
  // entry could not be smaller than the one after it and would fail the ordering below.
  ASSERT_NE(quit, std::string::npos) << layout;
  EXPECT_TRUE(show < settings && settings < separator && separator < quit) << layout;

  // The icon's activation brings a hidden panel back.
  program.request_close();
  ASSERT_TRUE(eventually([&] { return !program.window_viewable(); }));
  call_bus(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", "(0, 0)");
  EXPECT_TRUE(eventually([&] { return program.window_viewable(); }));

  // "Settings…" (entry 2) shows the panel and tells the page.
  call_bus(item, menu_path, "com.canonical.dbusmenu", "Event", "(2, 'clicked', <''>, uint32 0)");
  EXPECT_TRUE(program.wait_for_event("open-settings"));

  // Turning the tray off from the page takes the item off the bus.
  program.post_command("set_tray", {{"enabled", false}});
  EXPECT_TRUE(eventually([&] { return !bus_name_owned(item); })) << "the tray item stayed";
  program.post_command("set_tray", {{"enabled", true}});
  // The host never drops a registration, so the new item is the second one and the first name
  // stays in front; the quit call below has to use index 1.
  ASSERT_TRUE(eventually([&] { return tray_host.registrations().size() == 2; }));

  // "Quit quorvel" (entry 4) ends the program with 0.
  call_bus(tray_host.registrations()[1], menu_path, "com.canonical.dbusmenu", "Event", "(4, 'clicked', <''>, uint32 0)");
  EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST(Program, AnInstalledProgramTakesSignInLinksThroughXdgOpen) {
  ProgramHome home;
  const std::filesystem::path prefix = home.folder / "prefix";
  auto env = home.env();
  // Points the data folder at the prefix, so xdg-open finds the desktop entry installed there. The
  // installer and xdg-open get this environment; the program started later uses the home's own.
  env["XDG_DATA_HOME"] = (prefix / "share").string();
  const ChildRun installed =
      run_child("/bin/bash", {QUORVEL_SOURCE_DIR "/scripts/install.sh", QUORVEL_BUILD_DIR, prefix.string()}, "", env, 60s);
  ASSERT_EQ(installed.exit_code, 0) << installed.err;
  EXPECT_EQ(installed.err, "");
  for (const char* file : {"bin/quorvel", "share/icons/hicolor/128x128/apps/quorvel.png",
                           "share/icons/hicolor/scalable/apps/quorvel.svg"}) {
    EXPECT_TRUE(std::filesystem::exists(prefix / file)) << file;
  }
  // The layout updates switch: bin/quorvel follows `current`, which names the build's version.
  std::string version = read_text(QUORVEL_BUILD_DIR "/version.txt");
  // Cuts trailing newlines. For a text of nothing but newlines find_last_not_of gives npos, and
  // npos + 1 is 0, which empties it.
  version.erase(version.find_last_not_of('\n') + 1);
  const std::filesystem::path root = prefix / "lib/quorvel";
  // Both links are relative, so they hold wherever the prefix lies.
  EXPECT_EQ(std::filesystem::read_symlink(prefix / "bin/quorvel"), "../lib/quorvel/current/bin/quorvel");
  EXPECT_EQ(std::filesystem::read_symlink(root / "current"), "versions/" + version);
  // Installing the same version again replaces it and leaves nothing else behind.
  const ChildRun again =
      run_child("/bin/bash", {QUORVEL_SOURCE_DIR "/scripts/install.sh", QUORVEL_BUILD_DIR, prefix.string()}, "", env, 60s);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  std::vector<std::string> versions, hidden;
  for (const auto& entry : std::filesystem::directory_iterator(root / "versions")) {
    versions.push_back(entry.path().filename().string());
  }
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(versions, std::vector<std::string>{version});
  // A dot name beside `current` would be something an install had made and not cleared away.
  EXPECT_EQ(hidden, std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::is_regular_file(root / "versions" / version / "bin/quorvel"));
  const std::string entry = read_text(prefix / "share/applications/quorvel.desktop");
  EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/quorvel;\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Exec=" + (prefix / "bin/quorvel").string() + " %u\n"), std::string::npos) << entry;

  RunningProgram program(home);
  ASSERT_TRUE(program.wait_until_ready());
  // The browser's hand-over: the desktop's default handler starts the installed program,
  // which hands the link to the one already running.
  const ChildRun opened = run_child("/usr/bin/xdg-open", {"quorvel://auth/callback?code=from-browser"}, "", env, 30s);
  EXPECT_EQ(opened.exit_code, 0) << opened.err;
  ASSERT_TRUE(program.wait_for_event("auth-callback")) << "the link did not reach the page";
  // Compares the full list, so a link delivered twice fails as well.
  EXPECT_EQ(events_named(program, "auth-callback"), std::vector<Json>{"quorvel://auth/callback?code=from-browser"});
  EXPECT_EQ(program.signal_and_wait(SIGTERM), 0);
}

TEST(Program, TheProgramInItsBuildFolderTakesSignInLinksThroughXdgOpen) {
  // Nothing installed: the program names itself the link handler when it starts.
  ProgramHome home;
  RunningProgram program(home);
  ASSERT_TRUE(program.wait_until_ready());
  const std::filesystem::path defaults = home.folder / "config" / "mimeapps.list";
  // Polled, because the panel being ready does not mean the handler has been named yet.
  ASSERT_TRUE(eventually([&] { return read_text(defaults).find("x-scheme-handler/quorvel=") != std::string::npos; }))
      << "no handler was named for quorvel: links";
  const ChildRun opened = run_child("/usr/bin/xdg-open", {"quorvel://auth/callback?code=from-build"}, "", home.env(), 30s);
  EXPECT_EQ(opened.exit_code, 0) << opened.err;
  ASSERT_TRUE(program.wait_for_event("auth-callback")) << "the link did not reach the page";
  EXPECT_EQ(events_named(program, "auth-callback"), std::vector<Json>{"quorvel://auth/callback?code=from-build"});
  EXPECT_EQ(program.signal_and_wait(SIGTERM), 0);
}

TEST(Program, TerminationSignalsEndTheProgramCleanly) {
  for (const int signal : {SIGTERM, SIGINT}) {
    // A fresh home for each signal, so the second start is again a first one.
    ProgramHome home;
    RunningProgram program(home);
    ASSERT_TRUE(program.wait_until_ready());
    EXPECT_EQ(program.signal_and_wait(signal), 0) << "signal " << signal;
  }
}

TEST(Program, TheFirstStartRegistersOnceAndSavesBothFlags) {
  struct Case {
    const char* name;
    std::optional<std::string> settings;
    bool registered;
  };
  // Without a settings file the program registers itself; a user's "off" or an earlier
  // registration keeps it from doing so. The third case has the flags set but no entry on disk,
  // and the entry must not come back.
  const std::vector<Case> cases = {
      {"no settings file", std::nullopt, true},
      {"start at sign-in off", R"({"autostart": false})", false},
      {"already done", R"({"autostart": true, "autostartInitialized": true})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHome home;
    if (c.settings) write_file(home.settings_file(), *c.settings);
    RunningProgram program(home);
    ASSERT_TRUE(program.wait_until_ready());
    EXPECT_EQ(std::filesystem::exists(home.autostart_entry()), c.registered);
    const Json saved = settings_of(home);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["autostartInitialized"], true);
    // Expected true, false, true: the user's choice is kept as it was, even where nothing gets
    // registered.
    EXPECT_EQ(saved["autostart"], c.registered || std::string(c.name) == "already done");
    if (c.registered) {
      EXPECT_NE(read_text(home.autostart_entry()).find("--autostart"), std::string::npos);
      EXPECT_EQ(saved["dock"], "floating");
    }
    EXPECT_EQ(program.signal_and_wait(SIGTERM), 0);
  }
}

TEST(Program, AStartThatCannotHappenSaysWhyAndLeavesNoWindow) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no display", {{"DISPLAY", ""}}, "there is no X display (DISPLAY is not set)"},
      {"display gone", {{"DISPLAY", ":99"}}, "cannot open the X display :99"},
      {"no session bus", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-bus"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHome home;
    auto env = home.env();
    env.insert(c.env.begin(), c.env.end());
    const ChildRun run = run_child(QUORVEL_PROGRAM_EXE, {}, "", env, 20s);
    EXPECT_EQ(run.exit_code, 1);
    // rfind from position 0 tests for a beginning. The empty reason of the last case therefore
    // asks just for the fixed words, as the text after them is left open.
    EXPECT_EQ(run.err.rfind("quorvel failed to start: " + c.reason, 0), 0u) << run.err;
    EXPECT_TRUE(quorvel_windows().empty());
  }
}

}  // namespace
}  // namespace quorvel::testing

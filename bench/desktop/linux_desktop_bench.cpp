// The real desktop, side by side on the practice program's multi-line field: our insert of
// a 2,000-character section until "inserted", against typing the same text with xdotool
// at its default pace and with no delay between keys (line breaks pressed as Return, the
// whole text checked in the field: a partial text fails the bench, it is never timed); the
// get_target round trip; and the time from a hot-key press to the `hotkey` event. Our side
// goes through quorvel-bridge --desktop linux, as the page uses it. Run inside a desktop
// session (make bench does).

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridge/json.h"
#include "support/line_child.h"
#include "tools/child_process.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::Json;
using quorvel::testing::LineChild;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const std::size_t at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

// The arguments of one xdotool run that types `text` key by key, each line break pressed as
// Return (`xdotool type` sends a line feed as Linefeed, which a GTK text field ignores, and
// takes every argument after it as text, so it cannot press Return in the same run).
// Latin-1 characters are their own key symbols. `delay_ms` is the pause between keys;
// nullopt keeps xdotool's own default.
std::vector<std::string> xdotool_typing(const std::string& text, std::optional<int> delay_ms) {
  std::vector<std::string> args = {"key"};
  if (delay_ms) args.insert(args.end(), {"--delay", std::to_string(*delay_ms)});
  for (const unsigned char c : text) {
    const char* name = c == '\n' ? "Return" : XKeysymToString(static_cast<KeySym>(c));
    args.push_back(name ? name : "question");
  }
  return args;
}

std::string section_of(std::size_t length) {
  const std::string line = "Bright, alert and responsive; mild cough for three days, no fever.\n";
  std::string text;
  while (text.size() < length) text += line;
  text.resize(length);
  return text;
}

class Bridge {
 public:
  Bridge() : child_(QUORVEL_BRIDGE_EXE, {"--desktop", "linux"}, {{"APPDATA", "/tmp/quorvel-bench/roaming"},
                                                                  {"LOCALAPPDATA", "/tmp/quorvel-bench/local"}}) {}
  Json call(const std::string& command, const Json& args) {
    const int id = next_id_++;
    child_.send(Json{{"id", id}, {"cmd", command}, {"args", args}}.dump());
    for (;;) {
      const auto line = child_.read_line(std::chrono::seconds(60));
      if (!line) return Json{{"err", "no answer"}};
      Json message = Json::parse(*line, nullptr, false);
      if (message.is_object() && message.value("id", Json()) == id) return message;
    }
  }
  bool wait_for_event(const std::string& name) {
    for (;;) {
      const auto line = child_.read_line(std::chrono::seconds(10));
      if (!line) return false;
      Json message = Json::parse(*line, nullptr, false);
      if (message.is_object() && message.value("event", "") == name) return true;
    }
  }

 private:
  LineChild child_;
  int next_id_ = 1;
};

}  // namespace

int main() {
  LineChild practice(QUORVEL_PRACTICE_EXE, {});
  if (practice.read_line(std::chrono::seconds(30)) != "ready") {
    std::fprintf(stderr, "the practice program did not start (is there a display?)\n");
    return 1;
  }
  auto ask = [&](const std::string& line) {
    practice.send(line);
    return practice.read_line().value_or("");
  };
  Bridge bridge;
  const std::string text = section_of(2000);
  std::filesystem::create_directories("/tmp/quorvel-bench");

  // Focus the notes field and wait until the desktop reports it.
  ask("set notes \"\"");
  ask("focus notes");
  Json target;
  for (int i = 0; i < 500; ++i) {
    target = bridge.call("get_target", {{"trigger", "button"}})["ok"];
    if (target.is_object() && target["fieldName"] == "Clinical notes") break;
  }
  if (target["fieldName"] != "Clinical notes") {
    std::fprintf(stderr, "the notes field never had the focus\n");
    return 1;
  }

  // get_target round trip.
  std::vector<double> round_trips;
  for (int i = 0; i < 50; ++i) {
    const auto start = Clock::now();
    (void)bridge.call("get_target", {{"trigger", "button"}});
    round_trips.push_back(ms_since(start));
  }

  // Our insert, 2,000 characters, until "inserted".
  std::vector<double> inserts;
  int not_inserted = 0;
  for (int i = 0; i < 20; ++i) {
    ask("set notes \"\"");
    const Json key = bridge.call("get_target", {{"trigger", "button"}})["ok"]["key"];
    const auto start = Clock::now();
    const Json answer = bridge.call(
        "insert", {{"request", {{"text", text}, {"trigger", "button"}, {"expectKey", key}, {"copyOnFail", false}}}});
    const double ms = ms_since(start);
    if (answer.value("ok", Json()).value("result", "") != "inserted") {
      ++not_inserted;
      continue;
    }
    inserts.push_back(ms);
  }

  // The same text typed by xdotool, at its default pace (12 ms between keys, as typing
  // tools send it) and with no pause at all. Timed until the field holds the whole text.
  struct Pace {
    const char* name;
    std::optional<int> delay_ms;
    std::vector<double> times;
  };
  std::vector<Pace> paces = {{"xdotool, its default 12 ms delay", std::nullopt, {}}, {"xdotool --delay 0", 0, {}}};
  for (Pace& pace : paces) {
    const std::vector<std::string> args = xdotool_typing(text, pace.delay_ms);
    for (int i = 0; i < 3; ++i) {
      ask("set notes \"\"");
      ask("focus notes");
      const auto start = Clock::now();
      const auto typed = quorvel::testing::run_child("/usr/bin/xdotool", args, "", {}, std::chrono::minutes(2));
      // xdotool returns once the keys are sent; the field has them once it has handled them.
      std::string got;
      const auto sent = Clock::now();
      for (;;) {
        got = Json::parse(ask("get notes"), nullptr, false).get<std::string>();
        if (got.size() >= text.size() || Clock::now() - sent > std::chrono::seconds(10)) break;
      }
      const double ms = ms_since(start);
      if (typed.exit_code != 0 || got != text) {
        const auto differ = std::mismatch(got.begin(), got.end(), text.begin(), text.end());
        const std::size_t at = static_cast<std::size_t>(differ.first - got.begin());
        std::fprintf(stderr,
                     "%s: the field holds %zu characters, not the %zu typed (first difference at %zu: \"%s\"); "
                     "xdotool exit %d%s; no figure for a text that did not arrive whole\n",
                     pace.name, got.size(), text.size(), at, got.substr(at, 40).c_str(), typed.exit_code,
                     typed.err.empty() ? "" : (": " + typed.err).c_str());
        practice.send("quit");
        return 1;
      }
      pace.times.push_back(ms);
    }
  }

  // Hot key to `hotkey` event.
  Display* display = XOpenDisplay(nullptr);
  std::vector<double> hotkeys;
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L), shift = XKeysymToKeycode(display, XK_Shift_L),
                e = XKeysymToKeycode(display, XK_e);
  for (int i = 0; i < 30; ++i) {
    const auto start = Clock::now();
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, e, True, CurrentTime);
    XSync(display, False);
    const bool seen = bridge.wait_for_event("hotkey");
    const double ms = ms_since(start);
    XTestFakeKeyEvent(display, e, False, CurrentTime);
    XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
    if (seen) hotkeys.push_back(ms);
  }
  XCloseDisplay(display);

  std::printf("Linux desktop (quorvel-bridge --desktop linux, practice program's multi-line field)\n");
  if (!inserts.empty()) {
    std::printf("  insert 2,000 chars -> inserted   p50 %8.1f ms   p90 %8.1f ms   (%zu runs, %d not inserted)\n",
                percentile(inserts, 0.5), percentile(inserts, 0.9), inserts.size(), not_inserted);
  }
  for (const Pace& pace : paces) {
    std::printf("  %-32s p50 %8.1f ms   (%zu runs, whole text typed)", pace.name, percentile(pace.times, 0.5),
                pace.times.size());
    if (!inserts.empty()) std::printf("   insert is %.0fx faster", percentile(pace.times, 0.5) / percentile(inserts, 0.5));
    std::printf("\n");
  }
  std::printf("  get_target round trip            p50 %8.2f ms   p90 %8.2f ms   (%zu runs)\n",
              percentile(round_trips, 0.5), percentile(round_trips, 0.9), round_trips.size());
  if (!hotkeys.empty()) {
    std::printf("  hot key -> hotkey event          p50 %8.2f ms   p90 %8.2f ms   (%zu of 30 seen)\n",
                percentile(hotkeys, 0.5), percentile(hotkeys, 0.9), hotkeys.size());
  }
  practice.send("quit");
  return 0;
}

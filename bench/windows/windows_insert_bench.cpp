// The Win32 desktop under Wine, side by side on the Win32 practice program's multi-line Edit:
// our insert of a 2,000-character section until "inserted" (the insertion worker with the
// Windows desktop and clipboard, as in the Windows insert rows), against typing the same
// text with SendInput (each character a Unicode key down and up, line breaks as Return, all
// in one call, timed until the field holds the whole text: a text that did not arrive whole
// fails the bench, it is never timed). Run by make bench-windows.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/windows/insert_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::Json;
using quorvel::platform::windows::testing::InsertSession;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const std::size_t at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

std::string section_of(std::size_t length) {
  const std::string line = "Bright, alert and responsive; mild cough for three days, no fever.\n";
  std::string text;
  while (text.size() < length) text += line;
  text.resize(length - 1);
  return text + ".";
}

std::vector<INPUT> typing_of(const std::string& text) {
  std::vector<INPUT> inputs;
  for (const char c : text) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    if (c == '\n') {
      down.ki.wVk = VK_RETURN;
    } else {
      down.ki.wScan = static_cast<WORD>(static_cast<unsigned char>(c));
      down.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    INPUT up = down;
    up.ki.dwFlags |= KEYEVENTF_KEYUP;
    inputs.push_back(down);
    inputs.push_back(up);
  }
  return inputs;
}

}  // namespace

int main() {
  InsertSession session;
  if (!session.ready()) {
    std::fprintf(stderr, "%s\n", session.problem().c_str());
    return 1;
  }
  const std::string text = section_of(2000);

  std::vector<double> inserts;
  int not_inserted = 0;
  for (int i = 0; i < 20; ++i) {
    session.practice().command("set notes \"\"");
    const Json target = session.focus("notes", "Clinical notes");
    if (target.value("fieldName", Json()) != "Clinical notes") {
      std::fprintf(stderr, "the notes field never had the focus\n");
      return 1;
    }
    const auto start = Clock::now();
    const Json answer = session.insert(text, target["key"]);
    const double ms = ms_since(start);
    if (answer.value("result", "") != "inserted" || session.practice().field_text("notes") != text) {
      ++not_inserted;
      continue;
    }
    inserts.push_back(ms);
  }

  const std::vector<INPUT> keys = typing_of(text);
  std::vector<double> typed;
  for (int i = 0; i < 3; ++i) {
    session.practice().command("set notes \"\"");
    session.focus("notes", "Clinical notes");
    const auto start = Clock::now();
    std::vector<INPUT> batch = keys;
    const UINT sent = ::SendInput(static_cast<UINT>(batch.size()), batch.data(), sizeof(INPUT));
    std::string got;
    while (Clock::now() - start < std::chrono::seconds(60)) {
      got = session.practice().field_text("notes");
      if (got.size() >= text.size()) break;
    }
    const double ms = ms_since(start);
    if (sent != keys.size() || got != text) {
      std::fprintf(stderr,
                   "SendInput typing: %u of %zu key events sent, the field holds %zu characters, not %zu; no figure "
                   "for a text that did not arrive whole\n",
                   sent, keys.size(), got.size(), text.size());
      return 1;
    }
    typed.push_back(ms);
  }

  std::printf("Win32 desktop under Wine (practice program's multi-line Edit)\n");
  if (!inserts.empty()) {
    std::printf("  insert 2,000 chars -> inserted   p50 %8.1f ms   p90 %8.1f ms   (%zu runs, %d not inserted)\n",
                percentile(inserts, 0.5), percentile(inserts, 0.9), inserts.size(), not_inserted);
  } else {
    std::printf("  insert 2,000 chars: none of 20 answered inserted with the whole text\n");
  }
  std::printf("  SendInput typing, one call        p50 %8.1f ms   (%zu runs, whole text typed)", percentile(typed, 0.5),
              typed.size());
  if (!inserts.empty()) std::printf("   insert is %.0fx faster", percentile(typed, 0.5) / percentile(inserts, 0.5));
  std::printf("\n");
  return inserts.empty() ? 1 : 0;
}

#pragma once
// The Win32 practice program (quorvel-practice.exe, built beside the test executables) as a
// child process driven one line at a time over its standard input and output. Every read is
// bounded, so a practice program that hangs fails the test instead of stopping it.

#include <windows.h>

#include <chrono>
#include <string>

#include "bridge/json.h"
#include "support/windows/line_process.h"

namespace quorvel::platform::windows::testing {

class PracticeProcess {
 public:
  PracticeProcess() : child_(L"quorvel-practice.exe", {}) {
    if (!child_.started()) {
      problem_ = "the practice program did not start";
      return;
    }
    const auto first = child_.read_line(std::chrono::seconds(30));
    if (!first || (*first != "ready" && *first != "ready\r")) problem_ = "the practice program did not come up";
  }

  ~PracticeProcess() {
    if (child_.started()) child_.send("quit");
  }
  PracticeProcess(const PracticeProcess&) = delete;
  PracticeProcess& operator=(const PracticeProcess&) = delete;

  bool ready() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }
  DWORD process_id() const { return child_.process_id(); }

  // One command; its answer line, or "" when none came within 10 s.
  std::string command(const std::string& line) {
    if (!child_.send(line)) return "";
    std::string answer = child_.read_line(std::chrono::seconds(10)).value_or("");
    // Its standard output is in text mode: CR LF line ends.
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer;
  }
  // The field's text with its line breaks as LF, as every desktop's contract rows state it.
  std::string field_text(const std::string& field) {
    const Json text = Json::parse(command("get " + field), nullptr, false);
    if (!text.is_string()) return "<no answer>";
    const std::string raw = text.get<std::string>();
    std::string lf;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\r') {
        lf.push_back(raw[i]);
      } else if (i + 1 == raw.size() || raw[i + 1] != '\n') {
        lf.push_back('\n');  // a lone CR, as RichEdit keeps a line break
      }
    }
    return lf;
  }

 private:
  LineProcess child_;
  std::string problem_;
};

}  // namespace quorvel::platform::windows::testing

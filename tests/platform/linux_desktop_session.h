#pragma once
// The practice program and quorvel-bridge --desktop linux, both running on the test's X
// display, driven a line at a time. Shared by the Linux desktop's end-to-end tests.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/json.h"
#include "support/line_child.h"
#include "support/temp_folder.h"

namespace quorvel::testing {

class LinuxDesktopSession {
 public:
  // Starts both programs; check ready() before use.
  LinuxDesktopSession();
  bool ready() const { return ready_; }
  const std::string& problem() const { return problem_; }

  // One command through the bridge: its {"ok": ...} or {"err": ...} line. Events that arrive
  // meanwhile are kept in events().
  Json call(const std::string& command, const Json& args);
  // One command to the practice program: its answer line ("" when it did not answer).
  std::string practice(const std::string& command);
  // The practice field's text.
  std::string field_text(const std::string& field);
  // Focuses the field and waits until get_target reports it: by its field name, or for a
  // control that is no field (empty name) until the target is "no-field".
  Json focus(const std::string& field, const std::string& field_name);

  // Reads bridge lines until an event named `name` arrives; nullopt after `timeout`.
  std::optional<Json> wait_for_event(const std::string& name,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::vector<Json>& events() { return events_; }

 private:
  TempFolder home_;
  std::unique_ptr<LineChild> practice_;
  std::unique_ptr<LineChild> bridge_;
  int next_id_ = 1;
  std::vector<Json> events_;
  bool ready_ = false;
  std::string problem_;
};

// A test suite that shares one session, started before its first test and ended after its
// last; every test fails at once when the session could not start.
class LinuxDesktopSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new LinuxDesktopSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    if (!session_->ready()) GTEST_FAIL() << session_->problem();
  }

  LinuxDesktopSession& s() { return *session_; }

 private:
  static inline LinuxDesktopSession* session_ = nullptr;
};

}  // namespace quorvel::testing

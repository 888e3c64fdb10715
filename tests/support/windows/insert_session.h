#pragma once
// The insertion engine on the Win32 desktop against the Win32 practice program: the worker
// with the Windows desktop, clipboard and clock, its element facts from the stand-in for the
// UI Automation client Wine lacks (window_automation.h). Shared by the Windows insert rows
// and the insert benchmark.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "insert/clipboard_paste_delivery.h"
#include "insert/clipboard_service.h"
#include "insert/insert_request.h"
#include "insert/shared_insert_state.h"
#include "insert/target.h"
#include "insert/worker.h"
#include "platform/api/steady_clock.h"
#include "shortcut/shortcut.h"
#include "platform/windows/win_clipboard.h"
#include "platform/windows/win_desktop.h"
#include "support/recorded_events.h"
#include "support/windows/practice_process.h"
#include "support/windows/window_automation.h"

namespace quorvel::platform::windows::testing {

class InsertSession {
 public:
  InsertSession() : service_(clipboard_, clock_) {
    insert::WorkerParts parts;
    parts.desktop = &desktop_;
    parts.automation = &automation_;
    parts.clock = &clock_;
    parts.events = &events_;
    // The keys of the default shortcut, as the shortcut service hands them over.
    parts.state = std::make_shared<insert::SharedInsertState>(shortcut::release_keys(shortcut::default_shortcut()));
    parts.delivery = std::make_unique<insert::ClipboardPasteDelivery>(desktop_, clock_, service_);
    worker_ = std::make_unique<insert::InsertWorker>(std::move(parts));
  }
  ~InsertSession() { worker_->stop(); }

  bool ready() const { return practice_.ready(); }
  const std::string& problem() const { return practice_.problem(); }
  PracticeProcess& practice() { return practice_; }
  WindowsDesktop& desktop() { return desktop_; }
  Clock& clock() { return clock_; }
  insert::InsertWorker& worker() { return *worker_; }
  insert::ClipboardService& clipboard_service() { return service_; }

  // What get_target answers now.
  Json target() {
    auto waiter = worker_->send_target_job();
    if (!waiter) return Json();
    const auto target = waiter->wait();
    return target ? insert::target_record(*target) : Json();
  }

  // Focuses the field and waits until the target names it (a control that is no field, with
  // an empty name: until the target is "no-field").
  Json focus(const std::string& field, const std::string& field_name) {
    practice_.command("focus " + field);
    Json found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      found = target();
      if (found.is_object() && (field_name.empty() ? found.value("reason", "") == "no-field"
                                                   : found["fieldName"] == field_name)) {
        return found;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return found;
  }

  // The outcome record of one insert into the field focused last.
  Json insert(const std::string& text, const std::string& expect_key, bool from_shortcut = false) {
    auto waiter = worker_->send_insert_job(insert::InsertOrder{text, expect_key, from_shortcut, false});
    if (!waiter) return Json();
    const auto outcome = waiter->wait();
    return outcome ? insert::outcome_record(*outcome) : Json();
  }

  // Sets `before` into the field, focuses it and inserts `text`.
  Json insert_into(const std::string& field, const std::string& field_name, const std::string& before,
                   const std::string& text, bool from_shortcut = false) {
    practice_.command("set " + field + " " + Json(before).dump());
    const Json found = focus(field, field_name);
    if (!found.is_object()) return Json{{"err", "no target"}};
    return insert(text, found["key"], from_shortcut);
  }

 private:
  PracticeProcess practice_;
  WindowsDesktop desktop_;
  WindowsClipboard clipboard_;
  SteadyClock clock_;
  WindowAutomation automation_;
  quorvel::testing::RecordedEvents events_;
  insert::ClipboardService service_;
  std::unique_ptr<insert::InsertWorker> worker_;
};

}  // namespace quorvel::platform::windows::testing

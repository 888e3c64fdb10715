#pragma once
// The page's side of the native events in tests: every event emitted, kept in order. Any
// thread may emit; readers get copies. Tests that ignore events pass one and never read it.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/events.h"

namespace quorvel::testing {

class RecordedEvents : public bridge::EventSink {
 public:
  void emit(const std::string& name, Json payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(name, std::move(payload));
  }

  // Name and payload of each event, oldest first.
  std::vector<std::pair<std::string, Json>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // The payloads of the events named `name`, oldest first.
  std::vector<Json> payloads(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> found;
    for (const auto& [event, payload] : events_) {
      if (event == name) found.push_back(payload);
    }
    return found;
  }

  // Each event as one line, "<name> <payload as compact JSON>", oldest first.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(events_.size());
    for (const auto& [event, payload] : events_) out.push_back(event + " " + payload.dump());
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace quorvel::testing

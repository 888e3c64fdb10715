#pragma once
// The bridge between the registry and the page in the host's web view. Requests arrive as
// the page's JSON text on the UI thread and are dispatched there in arrival order (async
// commands go on to the runtime); answers and events, from whatever thread they come, are
// handed to the page on the UI thread. The wire format is the one quorvel-bridge speaks.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "bridge/events.h"
#include "bridge/registry.h"
#include "bridge/stdio_session.h"

namespace quorvel::bridge {

class PageChannel : public EventSink {
 public:
  // Queues a task for the UI thread, in order, from any thread.
  using PostToUiThread = std::function<void(std::function<void()> task)>;
  // `deliver` runs on the UI thread with one JSON message for the page.
  PageChannel(PostToUiThread post, std::function<void(const std::string& json)> deliver);
  ~PageChannel() override;

  // UI thread: one request from the page.
  void handle_request(std::string_view text, Registry& registry);

  void emit(const std::string& name, Json payload) override;

  // Answers and events that arrive later are dropped (the page is going away).
  void close();

  // When the page's first request arrived (steady clock), for the start-up benchmark.
  std::optional<std::chrono::steady_clock::time_point> first_request_at() const { return first_request_at_; }

  // Sees every event as it is emitted (the test seam keeps them for a test to read).
  using EventObserver = std::function<void(const std::string& name, const Json& payload)>;
  void set_event_observer(EventObserver observer);

 private:
  // Collects the session's output and hands each finished line on.
  class LineBuffer : public std::streambuf {
   public:
    explicit LineBuffer(std::function<void(std::string)> on_line) : on_line_(std::move(on_line)) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    std::string line_;
    std::function<void(std::string)> on_line_;
  };

  struct Shared {
    std::mutex mutex;
    bool open = true;
    std::function<void(const std::string&)> deliver;
  };

  std::shared_ptr<Shared> shared_;
  LineBuffer buffer_;
  std::ostream out_;
  StdioSession session_;
  std::optional<std::chrono::steady_clock::time_point> first_request_at_;
  std::mutex observer_mutex_;
  EventObserver observer_;
};

}  // namespace quorvel::bridge

/*
 * Carries page requests to the registry, and answers and events back to the page. The session
 * writes to a stream whose buffer gathers characters into lines, and each finished line is posted
 * to the UI thread for delivery.
 */
#include "bridge/page_channel.h"

namespace quorvel::bridge {

PageChannel::PageChannel(PostToUiThread post, std::function<void(const std::string& json)> deliver)
    : shared_(std::make_shared<Shared>()),
      buffer_([shared = shared_, post = std::move(post)](std::string line) {
        // The session writes one message at a time under its own lock; the page gets
        // them in that order on the UI thread.
        post([shared, line = std::move(line)] {
          std::function<void(const std::string&)> deliver;
          {
            std::lock_guard lock(shared->mutex);
            if (!shared->open) return;
            // Copied so that the call runs without the lock; a deliver that calls close would
            // otherwise deadlock.
            deliver = shared->deliver;
          }
          deliver(line);
        });
      }),
      out_(&buffer_),
      session_(out_) {
  shared_->deliver = std::move(deliver);
}

PageChannel::~PageChannel() { close(); }

void PageChannel::close() {
  std::lock_guard lock(shared_->mutex);
  shared_->open = false;
}

void PageChannel::handle_request(std::string_view text, Registry& registry) {
  if (!first_request_at_) first_request_at_ = std::chrono::steady_clock::now();
  session_.handle_line(text, registry);
}

void PageChannel::emit(const std::string& name, Json payload) {
  {
    std::lock_guard lock(observer_mutex_);
    // The observer runs under its mutex, so it must not emit or replace the observer itself.
    if (observer_) observer_(name, payload);
  }
  session_.emit(name, std::move(payload));
}

void PageChannel::set_event_observer(EventObserver observer) {
  std::lock_guard lock(observer_mutex_);
  observer_ = std::move(observer);
}

PageChannel::LineBuffer::int_type PageChannel::LineBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  if (ch == '\n') {
    on_line_(std::move(line_));
    line_.clear();
  } else {
    line_ += ch;
  }
  return c;
}

// No put area is set, so every character passes through overflow, which looks for the line end.
std::streamsize PageChannel::LineBuffer::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) overflow(traits_type::to_int_type(s[i]));
  return n;
}

}  // namespace quorvel::bridge

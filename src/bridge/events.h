#pragma once
// Events pushed from the native side to the page: a name and a JSON payload.

#include <string>

#include "bridge/json.h"

namespace quorvel::bridge {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // May be called from any thread.
  virtual void emit(const std::string& name, Json payload) = 0;
};

}  // namespace quorvel::bridge

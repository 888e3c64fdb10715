#pragma once
// The insert command's request and outcome: the `InsertRequest` the page sends, the
// status codes, and the outcome record it gets back.

#include <cstddef>
#include <optional>
#include <string>

#include "bridge/json.h"

namespace quorvel::insert {

inline constexpr std::size_t kMaxTextUnits = 100000;  // UTF-16 code units
inline constexpr const char* kTextTooLong = "text is too long";

// In their fixed order.
enum class InsertStatus {
  Inserted,
  Unverified,
  Partial,
  Rejected,
  NoField,
  Elevated,
  Opaque,
  Changed,
  KeysHeld,
  Foreign,
};

const char* status_text(InsertStatus status);

struct InsertOutcome {
  InsertStatus status = InsertStatus::Changed;
  bool copied = false;
  bool clipboard_changed = false;

  bool operator==(const InsertOutcome&) const = default;
};

// {result, copied[, clipboardChanged]}: clipboardChanged only when true.
Json outcome_record(const InsertOutcome& outcome);

// What the worker needs of one request.
struct InsertOrder {
  std::string text;
  std::string expect_key;
  bool from_shortcut = false;  // the trigger was exactly "hotkey"
  bool copy_on_fail = false;
};

// Nullopt when `request` is an object with text, trigger and expectKey strings and a
// copyOnFail boolean (other members are ignored); else what is wrong with it.
std::optional<std::string> check_insert_request(const Json& request);

// Expects a request that passed check_insert_request.
InsertOrder insert_order_from(const Json& request);

}  // namespace quorvel::insert

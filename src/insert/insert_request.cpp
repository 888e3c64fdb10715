/*
 * Translates between the page's JSON and the worker's types. check_insert_request reports the
 * first problem it finds, and insert_order_from relies on that check having passed. On the way
 * back, outcome_record writes the status as the text from status_text.
 */
#include "insert/insert_request.h"

#include "common/utf8.h"

namespace quorvel::insert {

const char* status_text(InsertStatus status) {
  switch (status) {
    case InsertStatus::Inserted:
      return "inserted";
    case InsertStatus::Unverified:
      return "unverified";
    case InsertStatus::Partial:
      return "partial";
    case InsertStatus::Rejected:
      return "rejected";
    case InsertStatus::NoField:
      return "no-field";
    case InsertStatus::Elevated:
      return "elevated";
    case InsertStatus::Opaque:
      return "opaque";
    case InsertStatus::Changed:
      return "changed";
    case InsertStatus::KeysHeld:
      return "keys-held";
    case InsertStatus::Foreign:
      return "foreign";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new status lacks its text.
  return "changed";
}

Json outcome_record(const InsertOutcome& outcome) {
  Json record = Json::object();
  record["result"] = status_text(outcome.status);
  record["copied"] = outcome.copied;
  if (outcome.clipboard_changed) record["clipboardChanged"] = true;
  return record;
}

std::optional<std::string> check_insert_request(const Json& request) {
  if (!request.is_object()) {
    return std::string("expected an InsertRequest object, found ") + request.type_name();
  }
  // Checked in this order, so a request lacking both text and trigger is told about text only.
  static constexpr const char* kStringKeys[] = {"text", "trigger", "expectKey"};
  for (const char* key : kStringKeys) {
    const auto found = request.find(key);
    if (found == request.end()) return std::string("missing required key ") + key;
    if (!found->is_string()) {
      return std::string(key) + " must be a string, found " + found->type_name();
    }
  }
  const auto copy_on_fail = request.find("copyOnFail");
  if (copy_on_fail == request.end()) return "missing required key copyOnFail";
  if (!copy_on_fail->is_boolean()) {
    return std::string("copyOnFail must be a boolean, found ") + copy_on_fail->type_name();
  }
  // Comes after the type checks because get_ref throws on a value that is not a string.
  if (!utf8::is_valid(request["text"].get_ref<const std::string&>())) {
    return "text must be valid UTF-8";
  }
  return std::nullopt;
}

// The request is const, so operator[] cannot add a missing key, and looking one up is undefined
// behaviour. Hence the need for a checked request.
InsertOrder insert_order_from(const Json& request) {
  InsertOrder order;
  order.text = request["text"].get<std::string>();
  order.expect_key = request["expectKey"].get<std::string>();
  // An exact, case-sensitive match: any other string, such as "Hotkey", is accepted and gives
  // false.
  order.from_shortcut = request["trigger"].get_ref<const std::string&>() == "hotkey";
  order.copy_on_fail = request["copyOnFail"].get<bool>();
  return order;
}

}  // namespace quorvel::insert

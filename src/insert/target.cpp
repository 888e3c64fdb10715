/*
 * Turns an inspection result into its public JSON record, splitting the target class into a kind
 * and, where there is nothing to paste into, a reason.
 */
#include "insert/target.h"

namespace quorvel::insert {

TargetInfo empty_target(TargetClass target_class) {
  TargetInfo target;
  target.target_class = target_class;
  return target;
}

const char* kind_text(TargetClass target_class) {
  switch (target_class) {
    case TargetClass::Field:
      return "field";
    case TargetClass::Opaque:
      return "opaque";
    default:
      return "none";
  }
}

const char* reason_text(TargetClass target_class) {
  switch (target_class) {
    case TargetClass::NoField:
      return "no-field";
    case TargetClass::ReadOnly:
      return "read-only";
    case TargetClass::Disabled:
      return "disabled";
    case TargetClass::Password:
      return "password";
    case TargetClass::Elevated:
      return "elevated";
    case TargetClass::Stale:
      return "stale";
    case TargetClass::Field:
    case TargetClass::Opaque:
      return "";
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // when a new class lacks a case.
  return "";
}

Json target_record(const TargetInfo& target) {
  Json record = Json::object();
  record["kind"] = kind_text(target.target_class);
  // The reason member exists only beside kind "none": Password gives "none" with "password", while
  // Field gives "field" and no reason member.
  if (target.target_class != TargetClass::Field && target.target_class != TargetClass::Opaque) {
    record["reason"] = reason_text(target.target_class);
  }
  record["key"] = target.key;
  record["windowKey"] = target.window_key;
  record["hwnd"] = target.hwnd;
  record["process"] = target.process ? Json(*target.process) : Json(nullptr);
  record["remote"] = target.remote;
  record["fieldName"] = target.field_name ? Json(*target.field_name) : Json(nullptr);
  return record;
}

}  // namespace quorvel::insert

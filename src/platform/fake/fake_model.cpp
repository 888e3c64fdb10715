/*
 * Gives each paste outcome a fixed lower-case name.
 */
#include "platform/fake/fake_model.h"

namespace quorvel::platform::fake {

const char* outcome_name(PasteRecord::Outcome outcome) {
  // Without a default label, a compiler with switch warnings on can report an enumerator that has
  // no name yet; a value outside the enumeration ends at "?".
  switch (outcome) {
    case PasteRecord::Outcome::Applied: return "applied";
    case PasteRecord::Outcome::Pending: return "pending";
    case PasteRecord::Outcome::Ignored: return "ignored";
    case PasteRecord::Outcome::NoField: return "no-field";
    case PasteRecord::Outcome::KeysHeld: return "keys-held";
    case PasteRecord::Outcome::ClipboardBusy: return "clipboard-busy";
    case PasteRecord::Outcome::NoText: return "no-text";
    case PasteRecord::Outcome::FieldGone: return "field-gone";
  }
  return "?";
}

}  // namespace quorvel::platform::fake

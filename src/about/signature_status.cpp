/*
 * Finds the running executable, gets a verdict on it and turns that verdict into JSON for the
 * page. The system's own check goes first, and the release's signature file is consulted only when
 * that check answers Unsigned.
 */
#include "about/signature_status.h"

#include "about/signature_file.h"

namespace quorvel::about {

Json signature_status_json(const platform::SignatureCheck& check) {
  Json status = Json::object();
  switch (check.verdict) {
    case platform::TrustVerdict::Signed:
      status["state"] = "signed";
      status["publisher"] = check.publisher;
      status["thumbprint"] = check.thumbprint;
      return status;
    case platform::TrustVerdict::Unsigned:
      status["state"] = "unsigned";
      return status;
    case platform::TrustVerdict::Invalid:
      // Leaving the switch here lets the code below also answer "invalid" for a value outside the
      // three cases.
      break;
  }
  status["state"] = "invalid";
  return status;
}

Json own_signature_status(platform::System& system, std::string_view update_public_key) {
  const auto executable = system.program_executable();
  if (!executable) return signature_status_json({platform::TrustVerdict::Invalid, {}, {}});
  platform::SignatureCheck check = system.verify_signature(*executable);
  // An Invalid verdict from the system stands: a good signature file cannot override it.
  if (check.verdict == platform::TrustVerdict::Unsigned) {
    check = check_signature_file(system, *executable, update_public_key);
  }
  return signature_status_json(check);
}

}  // namespace quorvel::about

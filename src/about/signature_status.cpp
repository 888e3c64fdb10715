#include "about/signature_status.h"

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
      break;
  }
  status["state"] = "invalid";
  return status;
}

Json own_signature_status(platform::System& system) {
  const auto executable = system.own_executable();
  if (!executable) return signature_status_json({platform::TrustVerdict::Invalid, {}, {}});
  return signature_status_json(system.verify_signature(*executable));
}

}  // namespace quorvel::about

#pragma once
// Files and folders of the user's alone: the security descriptor new ones get (owner the
// user, a protected access list granting only the user) and the check of an opened one.

#include <windows.h>

#include <optional>
#include <string>

#include "common/result.h"

namespace quorvel::platform::windows {

// The security attributes of a private folder or file, valid while the object lives.
class PrivateSecurity {
 public:
  static Result<PrivateSecurity> for_current_user();
  ~PrivateSecurity();
  PrivateSecurity(PrivateSecurity&& other) noexcept;
  PrivateSecurity& operator=(PrivateSecurity&&) = delete;
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  explicit PrivateSecurity(PSECURITY_DESCRIPTOR descriptor);
  PSECURITY_DESCRIPTOR descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
};

// Why the opened file or folder is not the user's alone, judged from its owner and access
// list: nullopt when the user owns it and nobody but the user, the system and the
// administrators may change it. `what` names it in the text.
std::optional<std::string> why_not_private(HANDLE object, const std::string& what);

}  // namespace quorvel::platform::windows

#include "platform/windows/private_access.h"

#include <aclapi.h>
#include <sddl.h>

#include <utility>
#include <vector>

#include "platform/windows/handle.h"
#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {
namespace {

// The user's SID from the process token; empty when the token cannot be read.
std::vector<BYTE> current_user_sid() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  Handle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  std::vector<BYTE> copy(::GetLengthSid(sid));
  ::CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
  return copy;
}

bool is_well_known(PSID sid, WELL_KNOWN_SID_TYPE type) { return ::IsWellKnownSid(sid, type) != FALSE; }

// Rights that change a file or folder, its contents or who may touch it.
constexpr ACCESS_MASK kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                        FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                        WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

}  // namespace

Result<PrivateSecurity> PrivateSecurity::for_current_user() {
  const auto sid = current_user_sid();
  if (sid.empty()) return fail(last_error_text());
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(const_cast<BYTE*>(sid.data()), &text)) return fail(last_error_text());
  const std::wstring user(text);
  ::LocalFree(text);
  // Owner the user; a protected list (nothing inherited from above) with full access for
  // the user alone, inherited by what is created inside.
  const std::wstring sddl = L"O:" + user + L"D:P(A;OICI;FA;;;" + user + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    return fail(last_error_text());
  }
  return PrivateSecurity(descriptor);
}

PrivateSecurity::PrivateSecurity(PSECURITY_DESCRIPTOR descriptor) : descriptor_(descriptor) {
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

PrivateSecurity::PrivateSecurity(PrivateSecurity&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, nullptr)), attributes_(other.attributes_) {
  attributes_.lpSecurityDescriptor = descriptor_;
}

PrivateSecurity::~PrivateSecurity() {
  if (descriptor_ != nullptr) ::LocalFree(descriptor_);
}

std::optional<std::string> why_not_private(HANDLE object, const std::string& what) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return what + ": " + error_text(error);
  struct Free {
    PSECURITY_DESCRIPTOR descriptor;
    ~Free() { ::LocalFree(descriptor); }
  } free_descriptor{descriptor};

  auto user = current_user_sid();
  if (user.empty()) return what + ": " + last_error_text();
  const PSID user_sid = user.data();
  if (owner == nullptr || !::EqualSid(owner, user_sid)) {
    // Folders an administrator made for the user are owned by the administrators group.
    if (owner == nullptr || !is_well_known(owner, WinBuiltinAdministratorsSid)) {
      return what + " belongs to another user";
    }
  }
  if (dacl == nullptr) return what + " can be changed by other users";
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* raw = nullptr;
    if (!::GetAce(dacl, index, &raw)) continue;
    const auto* header = static_cast<ACE_HEADER*>(raw);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    if ((ace->Mask & kChangingRights) == 0) continue;
    const PSID sid = const_cast<DWORD*>(&ace->SidStart);
    if (::EqualSid(sid, user_sid) || is_well_known(sid, WinLocalSystemSid) ||
        is_well_known(sid, WinBuiltinAdministratorsSid) || is_well_known(sid, WinCreatorOwnerSid)) {
      continue;
    }
    return what + " can be changed by other users";
  }
  return std::nullopt;
}

}  // namespace quorvel::platform::windows

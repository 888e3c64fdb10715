/*
 * Asks Windows whether a file's signature holds and, if so, who signed it. One WinVerifyTrust call
 * judges the file and leaves provider state open; signer_of reads the leaf certificate out of that
 * state, and a second call closes it. The verdict is Unsigned, Invalid or Signed, and only Signed
 * carries a publisher and thumbprint.
 */
#include "platform/windows/code_signature.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <optional>
#include <string>

#include "common/utf8.h"

namespace quorvel::platform::windows {
namespace {

// The casts turn these into the negative LONG values that WinVerifyTrust returns, so they compare
// equal.
constexpr LONG kNoSignature = static_cast<LONG>(0x800B0100);
constexpr LONG kSubjectFormUnknown = static_cast<LONG>(0x800B0003);
constexpr LONG kProviderUnknown = static_cast<LONG>(0x800B0001);

SignatureCheck invalid() { return {TrustVerdict::Invalid, {}, {}}; }

// The leaf certificate's display name and SHA-1 thumbprint.
SignatureCheck signer_of(HANDLE state) {
  // Provider, signer and certificate all belong to the state and are not freed here; the result
  // holds copies, so it outlives the closing call.
  CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(state);
  if (provider == nullptr) return invalid();
  CRYPT_PROVIDER_SGNR* signer = ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) return invalid();
  // Element 0 of the chain is the signer's own certificate; its issuers follow.
  const CERT_CONTEXT* leaf = signer->pasCertChain[0].pCert;
  if (leaf == nullptr) return invalid();

  wchar_t name[256]{};
  const DWORD count = ::CertGetNameStringW(leaf, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
  // The count includes the terminating NUL: a name of 5 units returns 6.
  const std::u16string_view units(reinterpret_cast<const char16_t*>(name), count > 0 ? count - 1 : 0);
  std::optional<std::string> publisher = utf8::from_utf16(units);
  if (!publisher) return invalid();

  BYTE hash[20]{};
  DWORD size = sizeof hash;
  if (!::CertGetCertificateContextProperty(leaf, CERT_SHA1_HASH_PROP_ID, hash, &size) || size != sizeof hash) {
    return invalid();
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string thumbprint;
  for (const BYTE byte : hash) {
    // High half first: 0x3F becomes "3F", and the 20 bytes give 40 digits.
    thumbprint += kHex[byte >> 4];
    thumbprint += kHex[byte & 0xF];
  }
  return {TrustVerdict::Signed, std::move(*publisher), std::move(thumbprint)};
}

}  // namespace

SignatureCheck verify_code_signature(const std::filesystem::path& file) {
  // file_info keeps a pointer into this string, so it must live until the closing call.
  const std::wstring path = file.wstring();
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = path.c_str();
  file_info.hFile = nullptr;

  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  SignatureCheck check;
  // These results mean there is no signature to judge, which is kept apart from one that fails the
  // check.
  if (result == kNoSignature || result == kSubjectFormUnknown || result == kProviderUnknown) {
    check = {TrustVerdict::Unsigned, {}, {}};
  } else if (result != 0) {
    check = invalid();
  } else {
    // Must run before the state is closed. A file that verifies still ends as Invalid if its
    // signer cannot be read.
    check = signer_of(data.hWVTStateData);
  }
  // The state is released whatever the verdict.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return check;
}

}  // namespace quorvel::platform::windows

/*
 * Wraps the DPAPI calls that encrypt and decrypt a byte string, lending them the caller's buffers
 * and moving their output into a std::string.
 */
#include "platform/windows/dpapi_vault.h"

#include <windows.h>
#include <dpapi.h>

#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {
namespace {

// Copies nothing: the bytes must outlive the DPAPI call. The const_cast is there because DATA_BLOB
// has no const form, though these blobs serve only as input.
DATA_BLOB blob_of(std::string_view bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()),
                   reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Takes the output blob, wiping and freeing what DPAPI allocated.
std::string take(DATA_BLOB& out) {
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return bytes;
}

}  // namespace

Result<std::string> dpapi_protect(std::string_view plaintext, std::string_view entropy) {
  DATA_BLOB in = blob_of(plaintext);
  DATA_BLOB optional_entropy = blob_of(entropy);
  DATA_BLOB out{};
  // On failure there is no output to free, so take runs only after success; the error text is read
  // at once, before another call can replace it.
  if (!::CryptProtectData(&in, nullptr, &optional_entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return fail(last_error_text());
  }
  return take(out);
}

std::optional<std::string> dpapi_unprotect(std::string_view blob, std::string_view entropy) {
  DATA_BLOB in = blob_of(blob);
  DATA_BLOB optional_entropy = blob_of(entropy);
  DATA_BLOB out{};
  if (!::CryptUnprotectData(&in, nullptr, &optional_entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  return take(out);
}

}  // namespace quorvel::platform::windows

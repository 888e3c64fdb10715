// libFuzzer target for the vault's sealed blob, which is read back from a file any local
// process might have replaced. Beyond "no crash", it checks that a blob opens only when it
// is exactly what sealing made: arbitrary bytes never open, one changed byte of a real blob
// never opens, and sealing then opening gives the plaintext back.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/vault_blob.h"

namespace {

[[noreturn]] void broken(const char* what, std::size_t input_size) {
  std::fprintf(stderr, "vault blob invariant broken: %s (input %zu bytes)\n", what, input_size);
  std::abort();
}

constexpr std::string_view kEntropy = "quorvel session vault 2026";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::platform::posix;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const VaultKey key = derived_vault_key("fuzzing user");
  if (open_vault_blob(key, input, kEntropy)) broken("arbitrary bytes opened", size);

  const auto sealed = seal_vault_blob(key, input, kEntropy);
  if (!sealed) broken("sealing failed", size);
  if (open_vault_blob(key, *sealed, kEntropy) != std::optional<std::string>(std::string(input))) {
    broken("a sealed blob does not open to its plaintext", size);
  }
  std::string changed = *sealed;
  changed[size % changed.size()] ^= 0x01;
  if (open_vault_blob(key, changed, kEntropy)) broken("a changed blob opened", size);
  return 0;
}

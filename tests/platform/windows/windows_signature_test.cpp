// WinVerifyTrust on three copies of one program signed for the test
// (scripts/sign-test-copies.sh): signed, never signed, and signed then changed.

#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/windows/windows_system.h"
#include "support/temp_folder.h"

namespace quorvel::platform::windows {
namespace {

// The folder of the signed copies; empty when the run did not make them.
std::filesystem::path signed_copies() {
  const char* folder = std::getenv("QUORVEL_SIGNED_COPIES");
  return folder == nullptr ? std::filesystem::path() : std::filesystem::path(folder);
}

// The test's certificate becomes a trusted root of this user, as an organisation's own
// signing root would be; only ever in the test's own Wine prefix.
bool trust_test_signer(const std::filesystem::path& certificate) {
  const auto der = quorvel::testing::read_file(certificate);
  if (!der) return false;
  HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (store == nullptr) return false;
  const BOOL added = ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                        reinterpret_cast<const BYTE*>(der->data()),
                                                        static_cast<DWORD>(der->size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                        nullptr);
  ::CertCloseStore(store, 0);
  return added != FALSE;
}

TEST(WindowsSignature, SignedUnsignedAndChangedCopies) {
  const auto folder = signed_copies();
  if (folder.empty()) GTEST_SKIP() << "QUORVEL_SIGNED_COPIES not set: scripts/sign-test-copies.sh makes them";
  ASSERT_TRUE(trust_test_signer(folder / "signer.cer"));
  WindowsSystem system;

  const SignatureCheck good = system.verify_signature(folder / "signed.exe");
  EXPECT_EQ(good.verdict, TrustVerdict::Signed);
  EXPECT_EQ(good.publisher, "quorvel test signer");
  EXPECT_EQ(good.thumbprint, quorvel::testing::read_file(folder / "signer.thumbprint"));

  EXPECT_EQ(system.verify_signature(folder / "unsigned.exe").verdict, TrustVerdict::Unsigned);
  EXPECT_EQ(system.verify_signature(folder / "tampered.exe").verdict, TrustVerdict::Invalid);
}

}  // namespace
}  // namespace quorvel::platform::windows

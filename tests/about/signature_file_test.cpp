/*
 * Checks the signature file beside an executable against a given public key, using files in a
 * temporary folder. The fixture writes a small program and holds two key pairs; the tests sign or
 * damage the files and compare the verdict, publisher and thumbprint. One test also goes through
 * own_signature_status, where a valid file counts although the desktop calls the program unsigned.
 */
#include "about/signature_file.h"

#include <gtest/gtest.h>

#include "about/signature_status.h"
#include "platform/fake/fake_system.h"
#include "support/minisign_tool.h"
#include "support/temp_folder.h"

namespace quorvel::about {
namespace {

using testing::base64;

class SignatureFileTest : public ::testing::Test {
 protected:
  SignatureFileTest()
      : keys_(folder_.path(), "release"), stranger_(folder_.path(), "stranger"), system_(folder_.path()) {
    executable_ = folder_ / "versions" / "1.2.0" / "bin" / "quorvel";
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E of ELF is one.
    testing::write_file(executable_, "\x7f" "ELF the program");
    key_ = base64(keys_.public_text());
  }

  std::string key_id() const { return keys_.shown_key_id(); }

  // Declared first because the key pairs and the fake system take its path while they are
  // constructed, and members are built in declaration order.
  testing::TempFolder folder_;
  testing::MinisignKeys keys_;
  testing::MinisignKeys stranger_;
  platform::fake::FakeSystem system_;
  std::filesystem::path executable_;
  std::string key_;
};

TEST_F(SignatureFileTest, AReleaseSignedWithTheUpdateKeyIsSignedByItsSigner) {
  // Both values of the signing tool's legacy switch have to give the same verdict, publisher and
  // thumbprint.
  for (const bool legacy : {false, true}) {
    keys_.sign(executable_, "signer:Quorvel Releases\tversion:1.2.0", legacy);
    const auto check = check_signature_file(system_, executable_, key_);
    EXPECT_EQ(check.verdict, platform::TrustVerdict::Signed);
    EXPECT_EQ(check.publisher, "Quorvel Releases");
    EXPECT_EQ(check.thumbprint, key_id());
  }
  // Through the command's path: the desktop has no code signing, the file beside it counts.
  system_.set_program_executable(executable_);
  system_.set_signature({platform::TrustVerdict::Unsigned, {}, {}});
  EXPECT_EQ(own_signature_status(system_, key_).dump(),
            R"({"state":"signed","publisher":"Quorvel Releases","thumbprint":")" + key_id() + R"("})");
}

TEST_F(SignatureFileTest, NoSignatureFileIsUnsignedAndEveryMismatchIsInvalid) {
  EXPECT_EQ(check_signature_file(system_, executable_, key_).verdict, platform::TrustVerdict::Unsigned);

  const auto signature_file = executable_.string() + ".minisig";
  const std::string good = keys_.sign(executable_, "signer:Quorvel Releases");
  const struct {
    std::string name;
    std::function<void()> arrange;
    std::string key;
  } cases[] = {
      {"program changed after signing", [&] { testing::write_file(executable_, "\x7f" "ELF patched"); }, key_},
      {"trusted comment changed",
       [&] {
         // Both names are 16 characters long, so the replacement changes the signed comment
         // without shifting anything after it.
         std::string text = good;
         text.replace(text.find("Quorvel Releases"), 16, "Someone Else Ltd");
         testing::write_file(signature_file, text);
       },
       key_},
      {"signed with another key", [&] { stranger_.sign(executable_, "signer:Quorvel Releases"); }, key_},
      {"no signer named", [&] { keys_.sign(executable_, "version:1.2.0"); }, key_},
      {"not a signature", [&] { testing::write_file(signature_file, "hello"); }, key_},
      {"no update key in this build", [] {}, ""},
  };
  for (const auto& c : cases) {
    // Every case starts from the intact program and its good signature, so damage done by the case
    // before cannot cause the verdict.
    testing::write_file(executable_, "\x7f" "ELF the program");
    testing::write_file(signature_file, good);
    c.arrange();
    const auto check = check_signature_file(system_, executable_, c.key);
    EXPECT_EQ(check.verdict, platform::TrustVerdict::Invalid) << c.name;
    EXPECT_TRUE(check.publisher.empty()) << c.name;
  }
}

TEST_F(SignatureFileTest, TheSignerIsTheSignerField) {
  // Fields are separated by tabs, so "timestamp:1\tsigner:A B\tversion:1" gives "A B" with its
  // space kept. The field name is case-sensitive, and an empty field gives the same empty text as
  // a missing one.
  const struct {
    const char* comment;
    const char* signer;
  } cases[] = {
      {"signer:Quorvel Releases", "Quorvel Releases"},
      {"timestamp:1\tsigner:A B\tversion:1", "A B"},
      {"signer:", ""},
      {"Signer:A", ""},
      {"version:1.2.0", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(signer_of(c.comment), c.signer) << c.comment;
}

}  // namespace
}  // namespace quorvel::about

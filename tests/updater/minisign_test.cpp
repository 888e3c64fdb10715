/*
 * Signs files with keys made for the run and checks that the updater's own parser and verifier
 * accept them, then alters one part at a time and checks which error comes back. The helpers at
 * the top rewrite single lines of a signature or key text, so the rest stays exactly as the
 * signing tool wrote it. Parsing and verifying are separate steps: texts with a broken form must
 * fail in the parser, while well-formed texts with wrong contents must pass it and fail in verify.
 */
#include "updater/minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "support/minisign_tool.h"
#include "support/temp_folder.h"

namespace quorvel::updater {
namespace {

using testing::MinisignKeys;

using testing::base64;

// `index` counts from 0, and the text must have at least that many line ends. For "a\nbc\n" and
// index 1 the start is 2 and the length 4 - 2 = 2, which gives "bc". A last line without a line
// end runs to the end of the text, as substr cuts an overlong count.
std::string line(const std::string& text, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// Finds the line as line() does and replaces only the characters before its line end, so the
// number of lines stays the same.
std::string replace_line(const std::string& text, int index, const std::string& with) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  std::string out = text;
  out.replace(start, text.find('\n', start) - start, with);
  return out;
}

// Flips one bit of the decoded bytes of a base64 line at `byte`.
std::string flip_in_base64_line(const std::string& text, int index, std::size_t byte) {
  const std::string encoded = line(text, index);
  // Decoded base64 is shorter than its text, so a buffer as long as the text is large enough; it
  // is cut to the true length below.
  std::string bytes(encoded.size(), '\0');
  std::size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), encoded.data(), encoded.size(),
                    nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  bytes.resize(length);
  // `byte` must be less than the decoded length. As the bytes are encoded again afterwards, the
  // line stays valid base64 of the same length and only its meaning changes.
  bytes[byte] = static_cast<char>(bytes[byte] ^ 0x01);
  return replace_line(text, index, base64(bytes));
}

// The folder and both key pairs are made once and shared by the tests of this suite. Each test
// therefore writes its payload under a file name of its own.
class MinisignTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder;
    keys_ = new MinisignKeys(folder_->path(), "release");
    other_keys_ = new MinisignKeys(folder_->path(), "other");
  }
  static void TearDownTestSuite() {
    // The keys go before the folder they were made in.
    delete other_keys_;
    delete keys_;
    delete folder_;
  }

  // Parsed anew on each call, so a test can change its copy without touching the others.
  static PublicKey key() { return parse_public_key(keys_->public_text()).value(); }

  static testing::TempFolder* folder_;
  static MinisignKeys* keys_;
  static MinisignKeys* other_keys_;
};
testing::TempFolder* MinisignTest::folder_ = nullptr;
MinisignKeys* MinisignTest::keys_ = nullptr;
MinisignKeys* MinisignTest::other_keys_ = nullptr;

TEST_F(MinisignTest, VerifiesWhatTheMinisignProgramSignedInBothAlgorithms) {
  const auto file = folder_->path() / "release.tar.gz";
  // More than 100,000 bytes, so that verify_file is tried on more than a few bytes of content.
  const std::string content = "release bytes\n" + std::string(100'000, 'z');
  testing::write_file(file, content);
  const std::string shown_id = keys_->shown_key_id();

  for (const bool legacy : {false, true}) {
    const std::string text = keys_->sign(file, "signer:Quorvel Releases\tversion:1.2.3", legacy);
    auto signature = parse_signature(text);
    ASSERT_TRUE(signature) << signature.error();
    // By default minisign signs a hash of the file, and in legacy mode the file's own bytes. The
    // parsed signature must say which, since the verifier has to follow the same way.
    EXPECT_EQ(signature->prehashed, !legacy);
    // The same content is checked once from memory and once from the file, and both must report
    // the same comment and key id.
    for (const auto& verified : {verify(key(), *signature, content), verify_file(key(), *signature, file)}) {
      ASSERT_TRUE(verified) << verified.error();
      EXPECT_EQ(verified->trusted_comment, "signer:Quorvel Releases\tversion:1.2.3");
      EXPECT_EQ(verified->key_id, shown_id);
    }
  }
}

TEST_F(MinisignTest, RefusesEveryAlteration) {
  const auto file = folder_->path() / "payload";
  const std::string content = "the installer";
  testing::write_file(file, content);
  std::string altered_content = content;
  // Index 4 is the "i" of "installer"; flipping 0x20 makes it "I", so the content keeps its length
  // and differs in one bit.
  altered_content[4] ^= 0x20;

  for (const bool legacy : {false, true}) {
    const std::string good = keys_->sign(file, "signer:Quorvel Releases", legacy);
    const struct {
      std::string name;
      std::string signature_text;
      std::string message;
      std::string error;
    } cases[] = {
        {"flipped byte in the file", good, altered_content, kBadSignatureMessage},
        {"flipped byte in the signature", flip_in_base64_line(good, 1, 20), content, kBadSignatureMessage},
        {"flipped byte in the key id", flip_in_base64_line(good, 1, 3), content, kKeyIdMismatchMessage},
        {"changed trusted comment", replace_line(good, 2, "trusted comment: signer:Someone Else"), content,
         kBadTrustedCommentMessage},
        {"flipped byte in the global signature", flip_in_base64_line(good, 3, 10), content,
         kBadTrustedCommentMessage},
    };
    for (const auto& c : cases) {
      auto signature = parse_signature(c.signature_text);
      // The altered text must still parse; otherwise the refusal would not come from verify.
      ASSERT_TRUE(signature) << c.name;
      auto verified = verify(key(), *signature, c.message);
      ASSERT_FALSE(verified) << c.name << (legacy ? " (legacy)" : "");
      EXPECT_EQ(verified.error(), c.error) << c.name;
    }
    // The independent implementation agrees on a tampered trusted comment.
    testing::write_file(folder_->path() / "tampered.minisig",
                        replace_line(good, 2, "trusted comment: signer:Someone Else"));
    EXPECT_FALSE(keys_->program_verifies(file, folder_->path() / "tampered.minisig"));
  }
}

TEST_F(MinisignTest, AnotherKeyIsRefusedByIdAndByMathematics) {
  const auto file = folder_->path() / "other-payload";
  testing::write_file(file, "bytes");
  // Signed with the other key pair, so the signature is valid in itself but carries a different
  // key id.
  auto signature = parse_signature(other_keys_->sign(file, "signer:Mallory"));
  ASSERT_TRUE(signature);

  auto by_id = verify(key(), *signature, "bytes");
  ASSERT_FALSE(by_id);
  EXPECT_EQ(by_id.error(), kKeyIdMismatchMessage);

  // A signature that claims our key's id still needs our key's mathematics.
  Signature forged = *signature;
  // With the id replaced, the id check passes and the refusal has to come from the signature
  // check, hence the other message below.
  forged.key_id = key().key_id;
  auto by_math = verify(key(), forged, "bytes");
  ASSERT_FALSE(by_math);
  EXPECT_EQ(by_math.error(), kBadSignatureMessage);
}

TEST_F(MinisignTest, ReadsTheKeyAndSignatureFormsTheProgramCarries) {
  const std::string public_text = keys_->public_text();
  // The build carries the whole public key file in base64, and manifests the whole
  // signature file in base64.
  auto encoded_key = parse_encoded_public_key(base64(public_text));
  ASSERT_TRUE(encoded_key) << encoded_key.error();
  EXPECT_EQ(encoded_key->key, key().key);
  // The key line alone, without the comment line above it, must be enough.
  auto key_line_only = parse_public_key(line(public_text, 1));
  ASSERT_TRUE(key_line_only);
  EXPECT_EQ(key_line_only->key_id, key().key_id);

  const auto file = folder_->path() / "encoded";
  testing::write_file(file, "x");
  const std::string text = keys_->sign(file, "signer:Quorvel Releases");
  auto signature = parse_encoded_signature(base64(text));
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_TRUE(verify(key(), *signature, "x"));
  // Windows line ends are read the same.
  std::string crlf;
  // Every "\n" becomes "\r\n" and every other character is copied as it is.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(parse_signature(crlf));
}

TEST_F(MinisignTest, RefusesMalformedKeysAndSignatures) {
  const auto file = folder_->path() / "malformed";
  testing::write_file(file, "x");
  const std::string good = keys_->sign(file, "signer:Quorvel Releases");
  // Each row breaks one thing in an otherwise good signature. rfind is needed in the third because
  // "untrusted comment" on the first line also contains the searched words. Dropping 4 base64
  // characters removes 3 bytes, and "Ex" with 72 zero bytes has the right length of 74, so only
  // its algorithm is wrong.
  const std::string bad_signatures[] = {
      "",
      "not a signature",
      good.substr(0, good.rfind("trusted comment")),                   // three lines
      replace_line(good, 0, "untrusted: x"),                           // no untrusted comment
      replace_line(good, 2, "trusted-comment: x"),                     // no trusted comment
      replace_line(good, 1, line(good, 1).substr(4)),                  // short signature line
      replace_line(good, 1, base64("Ex" + std::string(72, '\0'))),     // unknown algorithm
      replace_line(good, 3, "***"),                                    // not base64
  };
  for (const auto& text : bad_signatures) EXPECT_FALSE(parse_signature(text)) << text;
  EXPECT_FALSE(parse_encoded_signature("!!!"));

  const std::string public_text = keys_->public_text();
  // A key line decodes to 2 + 8 + 32 = 42 bytes. "Ex" with 40 zero bytes has that length, so it is
  // refused for its algorithm, while 40 base64 characters give just 30 bytes.
  const std::string bad_keys[] = {
      "",
      "untrusted comment: only a comment\n",
      replace_line(public_text, 1, base64("Ex" + std::string(40, '\0'))),
      replace_line(public_text, 1, line(public_text, 1).substr(0, 40)),
  };
  for (const auto& text : bad_keys) EXPECT_FALSE(parse_public_key(text)) << text;
  EXPECT_FALSE(parse_encoded_public_key(""));
  EXPECT_FALSE(parse_encoded_public_key("   "));
}

}  // namespace
}  // namespace quorvel::updater

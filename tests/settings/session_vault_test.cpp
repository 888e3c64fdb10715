/*
 * Checks SessionVault on a fake system in a temporary folder. What set stores, get returns, and
 * get answers nullopt when the file is missing, does not open, does not hold UTF-8, or could have
 * been changed by other users. Several tests go around the vault, writing its file directly or
 * calling vault_protect themselves, to put chosen bytes in front of get. Neither a failed get nor
 * a failed set may alter the stored blob.
 */
#include "settings/session_vault.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fake/fake_system.h"
#include "platform/posix/posix_files.h"
#include "support/temp_folder.h"

namespace quorvel::settings {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempFolder;
using quorvel::testing::write_file;

// UTF-8 text with two-byte letters and a four-byte emoji, so multi-byte sequences of both lengths
// make the round trip.
constexpr char kSession[] = "{\"access_token\":\"t\xC3\xB6ken\",\"user\":\"Dr. M\xC3\xBCller \xF0\x9F\x90\xBE\"}";

class SessionVaultTest : public ::testing::Test {
 protected:
  SessionVaultTest() : system(temp.path()), vault(system, temp / "quorvel" / "session.bin") {}
  TempFolder temp;
  platform::fake::FakeSystem system;
  SessionVault vault;
};

TEST_F(SessionVaultTest, DefaultPathIsUnderTheVaultBaseFolder) {
  system.set_env("LOCALAPPDATA", (temp / "local").string());
  EXPECT_EQ(SessionVault::default_path(system), temp / "local" / "quorvel" / "session.bin");
}

TEST_F(SessionVaultTest, NonAsciiSessionRoundTripsAndIsNotStoredInTheClear) {
  EXPECT_EQ(vault.get(), std::nullopt);
  ASSERT_TRUE(vault.set(kSession));
  EXPECT_EQ(vault.get(), kSession);
  const auto blob = read_file(vault.path());
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->find("access_token"), std::string::npos);
  // A write must not leave a .tmp file beside the blob.
  for (const auto& entry : std::filesystem::directory_iterator(temp / "quorvel")) {
    EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
  }

  // The optional keeps the two states apart: nullopt means no session, an empty string is a stored
  // one.
  ASSERT_TRUE(vault.set(""));
  EXPECT_EQ(vault.get(), "") << "an empty session is still a session";
}

TEST_F(SessionVaultTest, BlobsThatDoNotOpenAnswerNullAndStay) {
  ASSERT_TRUE(vault.set(kSession));
  const std::string blob = *read_file(vault.path());
  struct Case {
    const char* name;
    std::string file;
    std::string identity;
  };
  std::string tampered = blob;
  // Flipping one bit in the middle keeps the length, so only the content can give the change away.
  tampered[blob.size() / 2] ^= 0x01;
  // Holds a zero byte in third place. A string built from the bare pointer would end after two
  // bytes, so the case below passes the size, less the terminator.
  static constexpr char kRandom[] = "\x8f\x12\x00\xc4\x99 random junk \x01\x02\x03 of some length";
  std::string version_changed = blob;
  version_changed[0] ^= 0x01;
  const std::vector<Case> cases = {
      {"another user's blob", blob, "another-user"},
      {"a changed byte", tampered, "fake-user"},
      {"a changed format byte", version_changed, "fake-user"},
      {"cut short", blob.substr(0, blob.size() - 1), "fake-user"},
      {"random bytes", std::string(kRandom, sizeof kRandom - 1), "fake-user"},
      {"empty file", "", "fake-user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(vault.path(), c.file);
    system.set_user_identity(c.identity);
    EXPECT_EQ(vault.get(), std::nullopt);
    EXPECT_EQ(read_file(vault.path()), c.file) << "never deleted";
  }
  // With the right user and the untouched blob back, the session opens again, so the failures
  // above came from the inputs alone.
  system.set_user_identity("fake-user");
  write_file(vault.path(), blob);
  EXPECT_EQ(vault.get(), kSession);
}

TEST_F(SessionVaultTest, OtherEntropyDoesNotOpen) {
  const auto blob = system.vault_protect("secret", kSessionEntropy);
  ASSERT_TRUE(blob);
  EXPECT_EQ(system.vault_unprotect(*blob, "quorvel session vault 2027"), std::nullopt);
  EXPECT_EQ(system.vault_unprotect(*blob, kSessionEntropy), "secret");
}

TEST_F(SessionVaultTest, DecryptedBytesThatAreNotUtf8AnswerNull) {
  // Protected with the right entropy, so the blob itself opens and only the UTF-8 check can turn
  // it down. FF occurs nowhere in valid UTF-8.
  const auto blob = system.vault_protect("\xFF\xFE", kSessionEntropy);
  ASSERT_TRUE(blob);
  write_file(vault.path(), *blob);
  EXPECT_EQ(vault.get(), std::nullopt);
}

TEST_F(SessionVaultTest, DeleteSucceedsTwiceAndGetThenAnswersNull) {
  ASSERT_TRUE(vault.set(kSession));
  EXPECT_TRUE(vault.remove());
  EXPECT_EQ(vault.get(), std::nullopt);
  EXPECT_TRUE(vault.remove()) << "a missing file is already deleted";
}

TEST_F(SessionVaultTest, FailedWritesKeepTheOldFile) {
  ASSERT_TRUE(vault.set(kSession));
  // Another process keeps the file locked for writing.
  const int holder = ::open(platform::posix::write_lock_path_for(vault.path()).c_str(),
                            O_RDWR | O_CLOEXEC);
  // The open above has no O_CREAT, so it relies on the first set having left the lock file in
  // place.
  ASSERT_GE(holder, 0);
  // flock belongs to the open file description, so this second descriptor blocks the vault
  // although both are in one process.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  platform::posix::testing::set_write_lock_patience(std::chrono::milliseconds(100));
  const Status saved = vault.set("new");
  // Restored before the first assertion, because a failing ASSERT returns at once and would leave
  // the short patience to later tests.
  platform::posix::testing::set_write_lock_patience(std::nullopt);
  ::close(holder);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "another process kept session.bin locked");
  EXPECT_EQ(vault.get(), kSession);
}

TEST_F(SessionVaultTest, AFolderOthersCanWriteIsNeitherReadNorWritten) {
  ASSERT_TRUE(vault.set(kSession));
  const auto before = read_file(vault.path());
  ::chmod(vault.path().parent_path().c_str(), 0777);
  EXPECT_EQ(vault.get(), std::nullopt) << "a blob anyone could have swapped in is not ours";
  const Status saved = vault.set("new");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "the folder " + vault.path().parent_path().string() + " can be changed by other users");
  EXPECT_EQ(read_file(vault.path()), before);

  ::chmod(vault.path().parent_path().c_str(), 0700);
  ::chmod(vault.path().c_str(), 0622);
  // The folder is private again, so the file's own mode, 0622, is the only reason left to refuse.
  EXPECT_EQ(vault.get(), std::nullopt) << "nor is a blob others can write";
}

TEST_F(SessionVaultTest, DeleteFailureIsReported) {
  // A folder with something in it cannot be removed like a file, which forces the deletion to
  // fail.
  std::filesystem::create_directories(vault.path() / "inside");
  const Status removed = vault.remove();
  ASSERT_FALSE(removed);
  EXPECT_FALSE(removed.error().empty());
}

}  // namespace
}  // namespace quorvel::settings

/*
 * A test first puts a release on the server with publish(), then builds an updater from links(),
 * changed where needed, and calls it. The updater reaches back through the pointers and callbacks
 * in those links, which record events, installs, clean-ups and posted tasks for the test to read.
 * Callbacks may come from other threads, so the counters and the thread list change under mutex_.
 * A test that counts clean-ups after an install calls join_ui_threads() first.
 */
#pragma once
// An updater wired to a loopback HTTPS update server with its own test CA, a key pair made
// by the minisign program, the fake desktop's system and installation, and a virtual clock.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/https_client.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_installation.h"
#include "platform/fake/fake_system.h"
#include "support/https_test_server.h"
#include "support/minisign_tool.h"
#include "support/recorded_events.h"
#include "support/temp_folder.h"
#include "updater/updater.h"

namespace quorvel::updater::testing {

using quorvel::testing::base64;

// Each event as compact JSON text, "name payload".
inline std::string status_event(const std::string& state, const std::string& version = "") {
  // status_event("ready", "1.2.0") gives update-status {"state":"ready","version":"1.2.0"}.
  // Without a version the key is left out altogether. The texts are compared whole, so the order
  // of keys matters.
  return "update-status {\"state\":\"" + state + "\"" + (version.empty() ? "" : ",\"version\":\"" + version + "\"") +
         "}";
}

class UpdaterTest : public ::testing::Test {
 protected:
  static constexpr const char* kManifestPath = "/windows/latest.json";
  static constexpr const char* kPackagePath = "/releases/quorvel-1.2.0.bin";

  // The key pairs are made once for the suite. `stranger_` signs packages that the configured key
  // must refuse.
  static void SetUpTestSuite() {
    keys_folder_ = new quorvel::testing::TempFolder;
    keys_ = new quorvel::testing::MinisignKeys(keys_folder_->path(), "release");
    stranger_ = new quorvel::testing::MinisignKeys(keys_folder_->path(), "stranger");
  }
  static void TearDownTestSuite() {
    delete stranger_;
    delete keys_;
    delete keys_folder_;
  }

  // temp_ is declared before system_, so its path exists by the time system_ is built. The client
  // is given the test CA, without which the server's certificate would not be accepted.
  UpdaterTest() : system_(temp_.path()), https_(net::make_https_client(net::ClientOptions{quorvel::testing::test_ca().ca_pem, "test"})) {
    // A path in a user's home, in the folder of version 1.0.1, which links() also gives as the
    // running version. Tests for managed installations replace it.
    system_.set_program_executable("/home/vet/.local/lib/quorvel/versions/1.0.1/bin/quorvel");
  }
  ~UpdaterTest() override {
    // The updater is stopped before the threads are joined, and both happen before any member
    // goes. Destroying a std::thread that was not joined would end the whole test program.
    if (updater_) updater_->stop();
    join_ui_threads();
  }

  // Returns a fresh set for each call, so a test can alter one link without affecting the next
  // updater. The pointers and the captured `this` lead into the fixture, so an updater made from
  // them must not outlive it.
  UpdaterLinks links() {
    UpdaterLinks links;
    links.config = {server_.url(kManifestPath), base64(keys_->public_text()), "1.0.1"};
    links.https = https_.get();
    links.system = &system_;
    links.installation = &installation_;
    links.clock = &clock_;
    links.events = &events_;
    links.shutdown_cleanup = [this] {
      std::lock_guard lock(mutex_);
      ++cleanups_;
    };
    // The task gets its own thread and is not run here, because mutex_ is held and
    // shutdown_cleanup takes it too: locking it twice on one thread would hang.
    links.post_to_ui_thread = [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      ++posted_;
      // Another thread stands in for the UI thread.
      ui_threads_.emplace_back(std::move(task));
      return Status::success();
    };
    // One second without progress counts as a stall, so the tests with a stalled server end soon.
    links.manifest_limits.stall_timeout_ms = 1000;
    links.download_limits.stall_timeout_ms = 1000;
    return links;
  }

  Updater& updater(UpdaterLinks links) {
    // The previous updater is destroyed by this assignment, so references to it from an earlier
    // call must not be used any more.
    updater_ = std::make_unique<Updater>(std::move(links));
    return *updater_;
  }
  Updater& updater() { return updater(links()); }

  // Publishes `package` as `version`, signed by `signer` (the release key unless given) with
  // a trusted comment naming `signed_version` (`version` unless given; "" names none).
  std::string publish(const std::string& version, const std::string& package,
                      const quorvel::testing::MinisignKeys* signer = nullptr, const std::string& extra = "",
                      std::optional<std::string> signed_version = std::nullopt) {
    // The name does not begin with "quorvel-update-", so package_names() does not count this
    // source file.
    const auto file = temp_ / ("package-" + version);
    quorvel::testing::write_file(file, package);
    const std::string named = signed_version.value_or(version);
    const std::string signature = (signer ? signer : keys_)->sign(
        file, "signer:Quorvel Releases" + (named.empty() ? std::string() : "\tversion:" + named));
    server_.answer(kPackagePath, 200, package);
    // `extra` is put in directly before "platforms", so unless empty it must be a complete member
    // with its closing comma, such as "minimumVersion":"1.1.0", with that comma included.
    const std::string manifest = R"({"version":")" + version + R"(","notes":"n","pub_date":"2026-12-01T00:00:00Z",)" +
                                 extra + R"("platforms":{"windows-x86_64":{"url":")" + server_.url(kPackagePath) +
                                 R"(","signature":")" + base64(signature) + R"("}}})";
    server_.answer(kManifestPath, 200, manifest);
    return manifest;
  }

  int cleanups() {
    std::lock_guard lock(mutex_);
    return cleanups_;
  }
  void join_ui_threads() {
    std::vector<std::thread> threads;
    {
      // The list is swapped out under the lock and joined without it. A task still waiting for
      // mutex_ in the clean-up could otherwise never finish, and neither would the join.
      std::lock_guard lock(mutex_);
      threads.swap(ui_threads_);
    }
    for (auto& thread : threads) thread.join();
  }
  // Looks only directly in temp_, the folder system_ was given, for packages the updater has
  // downloaded and not yet removed.
  std::vector<std::string> package_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) {
      if (entry.path().filename().string().starts_with("quorvel-update-")) names.push_back(entry.path().string());
    }
    return names;
  }

  static inline quorvel::testing::TempFolder* keys_folder_ = nullptr;
  static inline quorvel::testing::MinisignKeys* keys_ = nullptr;
  static inline quorvel::testing::MinisignKeys* stranger_ = nullptr;

  quorvel::testing::TempFolder temp_;
  quorvel::testing::HttpsTestServer server_;
  platform::fake::FakeSystem system_;
  platform::fake::FakeInstallation installation_;
  platform::fake::FakeClock clock_;
  std::unique_ptr<net::HttpsClient> https_;
  quorvel::testing::RecordedEvents events_;
  std::mutex mutex_;
  int cleanups_ = 0;
  int posted_ = 0;
  std::vector<std::thread> ui_threads_;
  // Declared last and so destroyed first, while the server, fakes and client that it points to
  // still exist.
  std::unique_ptr<Updater> updater_;
};

}  // namespace quorvel::updater::testing

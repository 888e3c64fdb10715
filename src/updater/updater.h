#pragma once
// Updates: the check (manifest, version order, download, signature), the pending update
// under its own lock, installing with the shutdown cleanup first and restarting, and the
// daily loop. Every step a check reaches is told to the page as `update-status`.
//
// Threads: check() and restart_to_update() run on the async runtime (the loop's check and
// a command's may overlap; both may download); installing unpacks a release, which must
// never hold the UI thread, so the shutdown cleanup is handed to the UI thread and waited
// for. The pending update is the only shared state; its lock is held only to store or
// take it.
//
// A release is tied to the manifest by its signature: the trusted comment must name the
// version the manifest offers ("version:1.2.0"), or anyone serving the manifest could
// offer an older signed release as a newer one. Packages are verified and unpacked as a
// file, never read into memory whole.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "bridge/async_runtime.h"
#include "bridge/events.h"
#include "common/poisonable_lock.h"
#include "net/https_client.h"
#include "platform/api/clock.h"
#include "platform/api/installation.h"
#include "platform/api/system.h"
#include "updater/manifest.h"
#include "updater/update_status.h"

namespace quorvel::updater {

struct UpdateConfig {
  std::string manifest_url;
  // The base64 of a minisign public key file.
  std::string public_key;
  std::string running_version;
};

// Both the manifest URL and the key are non-blank.
bool updates_configured(const UpdateConfig& config);

// A downloaded release package on disk; the file is removed when its owner lets go of it
// (a newer release replaces it, the program ends, or it has been installed).
class PackageFile {
 public:
  PackageFile() = default;
  PackageFile(platform::System& system, std::filesystem::path path) : system_(&system), path_(std::move(path)) {}
  ~PackageFile() { remove(); }
  PackageFile(PackageFile&& other) noexcept
      : system_(std::exchange(other.system_, nullptr)), path_(std::move(other.path_)) {}
  PackageFile& operator=(PackageFile&& other) noexcept {
    if (this != &other) {
      remove();
      system_ = std::exchange(other.system_, nullptr);
      path_ = std::move(other.path_);
    }
    return *this;
  }
  const std::filesystem::path& path() const { return path_; }
  void remove() {
    if (system_) (void)system_->delete_file(path_);
    system_ = nullptr;
  }

 private:
  platform::System* system_ = nullptr;
  std::filesystem::path path_;
};

// A downloaded, verified release that waits for restart_to_update.
struct DownloadedRelease {
  Release release;
  PackageFile package;
};

// One lock around an optional pending update. A holder that fails while holding it poisons
// it: nothing is kept any more and take() finds nothing.
class PendingUpdate {
 public:
  // Replaces any earlier one; false (nothing kept) when poisoned.
  bool store(DownloadedRelease update);
  // Leaves none behind; nullopt when there is none or the lock is poisoned.
  std::optional<DownloadedRelease> take();

 private:
  PoisonableLock lock_;
  std::optional<DownloadedRelease> pending_;
};

struct UpdaterLinks {
  UpdateConfig config;
  const net::HttpsClient* https = nullptr;
  platform::System* system = nullptr;
  platform::Installation* installation = nullptr;
  platform::Clock* clock = nullptr;
  bridge::EventSink* events = nullptr;
  // The shutdown cleanup; it belongs on the UI thread.
  std::function<void()> shutdown_cleanup;
  // Hands a task to the UI thread; fails when it cannot be reached.
  std::function<Status(std::function<void()>)> post_to_ui_thread;
  net::Limits manifest_limits = default_manifest_limits();
  net::Limits download_limits = default_download_limits();

  static net::Limits default_manifest_limits() {
    net::Limits limits;
    limits.total_timeout_ms = 30'000;
    limits.stall_timeout_ms = 15'000;
    limits.max_body_bytes = 1024 * 1024;
    return limits;
  }
  // A release may take long on a slow line; only a stall ends it.
  static net::Limits default_download_limits() {
    net::Limits limits;
    limits.total_timeout_ms = 0;
    limits.stall_timeout_ms = 60'000;
    limits.max_body_bytes = 512ull * 1024 * 1024;
    return limits;
  }
};

inline constexpr std::uint64_t kCheckIntervalMs = 24ull * 60 * 60 * 1000;
inline constexpr auto kCleanupWait = std::chrono::seconds(2);

class Updater {
 public:
  explicit Updater(UpdaterLinks links);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  bool configured() const;
  bool managed();

  // The program's own shutdown cleanup in place of the one the links came with. Call
  // before the loop starts or the page can ask for a check.
  void connect_shutdown(std::function<void()> cleanup);

  // One check. With automatic installation on, a newer release is installed at once;
  // otherwise only when the running version is below the manifest's minimumVersion, and
  // else it waits as the pending update ("ready").
  UpdateStatus check(bool auto_install);

  // Off the UI thread: installs the pending update (after the shutdown cleanup on the UI
  // thread) and restarts. False when none is pending.
  bool restart_to_update();

  // The daily loop on `runtime`: a check with automatic installation, then a wait of a
  // day from the end of that check on a sleeping thread, which hands the next check back
  // to the runtime. A program restarted after a failed install starts with the wait, so
  // a lasting failure cannot restart it again and again. Setup starts it only when
  // updates are configured and the installation is not managed.
  void start_loop(bridge::AsyncRuntime& runtime);

  // Ends the loop and cancels transfers in flight (their checks end with "error").
  void stop();

 private:
  struct Fetched;
  Result<Fetched> fetch_release();
  Result<PackageFile> download(const ReleaseDownload& download, const std::string& version);
  void emit(const UpdateStatus& status);
  void install_now(DownloadedRelease update);
  void run_cleanup_from_worker();
  void loop_turn(bridge::AsyncRuntime& runtime);
  void wait_then_turn(bridge::AsyncRuntime& runtime);

  UpdaterLinks links_;
  PendingUpdate pending_;
  std::stop_source stop_;
  std::mutex loop_mutex_;
  std::jthread sleeper_;
};

}  // namespace quorvel::updater

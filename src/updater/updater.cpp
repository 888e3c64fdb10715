/*
 * Checks for a release, downloads and verifies it, then installs it at once or keeps it until a
 * restart is asked for. check runs fetch_release and download in turn; its package goes either to
 * install_now or into pending_, from which restart_to_update takes it. The background loop
 * alternates loop_turn, which checks with automatic install, and a sleeper thread that waits out
 * the interval and spawns the next turn. stop_ is shared by the requests and the sleeper, so one
 * stop request reaches them all.
 */
#include "updater/updater.h"

#include "common/random_hex.h"
#include "common/trace.h"
#include "common/white_space.h"
#include "updater/managed_installation.h"
#include "updater/minisign.h"
#include "updater/version_order.h"

namespace quorvel::updater {

bool updates_configured(const UpdateConfig& config) {
  return !text::trim_white_space(config.manifest_url).empty() && !text::trim_white_space(config.public_key).empty();
}

bool PendingUpdate::store(DownloadedRelease update) {
  return lock_.run(
      [&] {
        pending_ = std::move(update);
        return true;
      },
      [] { return false; },
      [&](const std::exception_ptr&) {
        // The copy may have stopped half-way: nothing in it can be trusted any more.
        pending_.reset();
        return false;
      });
}

std::optional<DownloadedRelease> PendingUpdate::take() {
  return lock_.read(
      [&] {
        std::optional<DownloadedRelease> taken = std::move(pending_);
        // A moved-from optional still holds a value, so without the reset a second take would
        // return an emptied update instead of nothing.
        pending_.reset();
        return taken;
      },
      [] { return std::optional<DownloadedRelease>(); });
}

struct Updater::Fetched {
  Release release;
  bool newer = false;
};

Updater::Updater(UpdaterLinks links) : links_(std::move(links)) {}

// The sleeper thread captures this, so it has to be joined before the members go away.
Updater::~Updater() { stop(); }

void Updater::connect_shutdown(std::function<void()> cleanup) { links_.shutdown_cleanup = std::move(cleanup); }

bool Updater::configured() const { return updates_configured(links_.config); }

bool Updater::managed() {
  if (!links_.system || !links_.installation) return false;
  return installation_managed(*links_.system, *links_.installation);
}

void Updater::emit(const UpdateStatus& status) {
  if (links_.events) links_.events->emit(kUpdateStatusEvent, update_status_json(status));
}

Result<Updater::Fetched> Updater::fetch_release() {
  if (!links_.https || !links_.installation) return fail("This desktop cannot fetch updates");
  net::Request request;
  request.url = links_.config.manifest_url;
  request.headers = {{"Accept", "application/json"}};
  request.limits = links_.manifest_limits;
  request.stop = stop_.get_token();
  auto answer = links_.https->send(request);
  if (!answer) return fail(answer.error());
  if (answer->status < 200 || answer->status > 299) {
    return fail("The update server answered " + std::to_string(answer->status));
  }
  auto release = parse_manifest(answer->body, links_.installation->platform_key());
  if (!release) return fail(release.error());
  // The order matters: running 1.2.0 with 1.3.0 offered is newer, while the reverse is not.
  const bool newer = version_below(links_.config.running_version, release->version);
  return Fetched{std::move(*release), newer};
}

Result<PackageFile> Updater::download(const ReleaseDownload& download, const std::string& version) {
  if (!links_.system) return fail("This desktop cannot keep a download");
  // Key and signature are parsed before the request, so a malformed one fails without downloading
  // anything.
  auto key = parse_encoded_public_key(links_.config.public_key);
  if (!key) return fail(key.error());
  auto signature = parse_encoded_signature(download.signature);
  if (!signature) return fail(signature.error());

  const auto file = links_.system->temp_folder() / ("quorvel-update-" + random_hex(16) + ".part");
  net::Request request;
  request.url = download.url;
  request.limits = links_.download_limits;
  request.stop = stop_.get_token();
  PackageFile package(*links_.system, file);  // removed on every way out but success
  auto answer = links_.https->download(request, file);
  if (!answer) return fail(answer.error());
  if (answer->status < 200 || answer->status > 299) {
    return fail("The update server answered " + std::to_string(answer->status));
  }
  auto verified = verify_file(*key, *signature, file);
  if (!verified) return fail(verified.error());
  // The manifest's version is not covered by the signature, but the trusted comment's is.
  // Requiring both to be equal ties the package to the offer: a manifest offering 1.3.0 with a
  // package signed as "version:1.2.0" fails here.
  const auto signed_version = trusted_comment_field(verified->trusted_comment, "version");
  if (!signed_version) return fail(kUnversionedSignatureMessage);
  if (*signed_version != version) {
    return fail("The signed release is version " + *signed_version + ", not the offered " + version);
  }
  return package;
}

UpdateStatus Updater::check(bool auto_install) {
  // These two early results are only returned; no event is emitted for them.
  if (!configured()) return {UpdateState::None, std::nullopt};
  if (managed()) return {UpdateState::Managed, std::nullopt};
  emit({UpdateState::Checking, std::nullopt});

  auto fetched = fetch_release();
  if (!fetched) {
    trace("update check failed: " + fetched.error());
    emit({UpdateState::Error, std::nullopt});
    return {UpdateState::Error, std::nullopt};
  }
  if (!fetched->newer) {
    emit({UpdateState::None, std::nullopt});
    return {UpdateState::None, std::nullopt};
  }

  Release& release = fetched->release;
  emit({UpdateState::Downloading, release.version});
  Result<PackageFile> package =
      release.download ? download(*release.download, release.version)
                       : Result<PackageFile>(fail("The update manifest has no entry for this platform"));
  if (!package) {
    trace("update download failed: " + package.error());
    emit({UpdateState::Error, std::nullopt});
    return {UpdateState::Error, std::nullopt};
  }

  DownloadedRelease update{std::move(release), std::move(*package)};
  // A minimum version above the running one forces the install even when the caller passed false:
  // running 1.0.0 with a minimum of 1.1.0 installs now. It reads update.release, because release
  // was moved from above.
  const bool required = update.release.minimum_version &&
                        version_below(links_.config.running_version, *update.release.minimum_version);
  if (auto_install || required) {
    const std::string version = update.release.version;
    install_now(std::move(update));
    // Only a desktop whose restart returns (the fake one) gets here.
    return {UpdateState::Ready, version};
  }
  // Copied before the move below, since the event and the result still need it.
  const std::string version = update.release.version;
  // A poisoned lock keeps nothing, but the release is still reported ready.
  if (!pending_.store(std::move(update))) trace("update not kept: its lock is poisoned");
  emit({UpdateState::Ready, version});
  return {UpdateState::Ready, version};
}

bool Updater::restart_to_update() {
  auto update = pending_.take();
  if (!update) return false;
  install_now(std::move(*update));
  return true;
}

void Updater::run_cleanup_from_worker() {
  if (!links_.shutdown_cleanup) return;
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
  };
  // Shared with the posted task because the wait below can give up first; the task may then still
  // run and must find the mutex and flag alive.
  auto done = std::make_shared<Done>();
  const Status posted = links_.post_to_ui_thread
                            ? links_.post_to_ui_thread([cleanup = links_.shutdown_cleanup, done] {
                                cleanup();
                                std::lock_guard lock(done->mutex);
                                done->finished = true;
                                done->changed.notify_all();
                              })
                            : Status(fail("no UI thread"));
  // When nothing could be posted, the cleanup runs on this thread rather than being skipped.
  if (!posted) {
    links_.shutdown_cleanup();
    return;
  }
  std::unique_lock lock(done->mutex);
  // The predicate covers a cleanup that finished before the wait began, as well as spurious
  // wake-ups. After a timeout the install goes ahead anyway.
  if (!done->changed.wait_for(lock, kCleanupWait, [&done] { return done->finished; })) {
    trace("shutdown cleanup before the update did not finish within 2 s");
  }
}

void Updater::install_now(DownloadedRelease update) {
  // Comes before the install, so the cleanup is over, or has had its time, when files are
  // replaced.
  run_cleanup_from_worker();
  const Status installed = links_.installation->install(update.package.path(), update.release.version);
  if (!installed) trace("update install failed: " + installed.error());
  // The restart does not return: nothing else would remove the package.
  update.package.remove();
  // Restart whether or not it worked: the cleanup has already run, and the program that
  // starts is whichever version is installed now.
  links_.installation->restart(!installed.ok());
}

void Updater::start_loop(bridge::AsyncRuntime& runtime) {
  const bool after_failed_install =
      links_.system && links_.system->env(platform::kInstallFailedVariable).value_or("") == "1";
  // A turn checks with automatic install, so starting at once could repeat the failed install and
  // restart again straight away. Waiting one interval first breaks that cycle.
  if (after_failed_install) {
    wait_then_turn(runtime);
  } else {
    runtime.spawn([this, &runtime] { loop_turn(runtime); });
  }
}

void Updater::loop_turn(bridge::AsyncRuntime& runtime) {
  if (stop_.stop_requested()) return;
  (void)check(true);
  // The interval counts from the end of the check, so a long download pushes the next turn back.
  wait_then_turn(runtime);
}

void Updater::wait_then_turn(bridge::AsyncRuntime& runtime) {
  std::jthread previous;
  {
    std::lock_guard lock(loop_mutex_);
    // stop() makes its request under the same mutex, so no new sleeper can be stored once it has
    // taken the old one. Without a clock the loop ends here.
    if (stop_.stop_requested() || !links_.clock) return;
    const std::uint64_t deadline = links_.clock->now_ms() + kCheckIntervalMs;
    // Moved out first because assigning over a joinable jthread would stop and join it while the
    // mutex is held.
    previous = std::move(sleeper_);
    sleeper_ = std::jthread([this, &runtime, deadline, stop = stop_.get_token()] {
      if (links_.clock->wait_until_ms(deadline, stop)) runtime.spawn([this, &runtime] { loop_turn(runtime); });
    });
  }
  // The previous sleeper has handed over its turn and is ending.
  if (previous.joinable()) previous.join();
}

// Takes the sleeper under the lock but joins it outside, so a turn waiting for the mutex can go
// on, see the stop and return. A second call finds no thread to join and does no harm.
void Updater::stop() {
  std::jthread sleeper;
  {
    std::lock_guard lock(loop_mutex_);
    stop_.request_stop();
    sleeper = std::move(sleeper_);
  }
  if (sleeper.joinable()) sleeper.join();
}

}  // namespace quorvel::updater

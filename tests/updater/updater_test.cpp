/*
 * Runs the updater through whole rounds: fetch the manifest, compare versions, download, verify,
 * hold the package, then clean up, install and restart. check(false) stops with the package held
 * for restart_to_update(), while check(true), or a minimum version above the running one, goes
 * straight on to the install. Most tests compare the returned status, the exact list of events and
 * what the fake installation recorded. The last ones cover the holder of a pending package, the
 * daily loop on a virtual clock, and the two commands through the registry.
 */
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "bridge/async_runtime.h"
#include "bridge/registry.h"
#include "updater/update_commands.h"
#include "updater/updater_fixture.h"

namespace quorvel::updater::testing {
namespace {

const std::string kPackage = "the 1.2.0 release package";

TEST_F(UpdaterTest, NotConfiguredOrManagedAnswersAtOnceAndEmitsNothing) {
  // A newer release is on offer, so the quiet answers below come from the configuration or the
  // place of installation and not from a lack of updates.
  publish("1.2.0", kPackage);
  struct Case {
    std::string name;
    // Changes either the links of the next updater or the fakes that they point to, so it has to
    // run before that updater is built.
    std::function<void(UpdaterLinks&)> arrange;
    UpdateState state;
  };
  const Case cases[] = {
      {"blank manifest URL", [](UpdaterLinks& l) { l.config.manifest_url = " \t"; }, UpdateState::None},
      {"blank key", [](UpdaterLinks& l) { l.config.public_key = "\u00a0"; }, UpdateState::None},
      {"under ProgramFiles in another case",
       [this](UpdaterLinks&) {
         // The folder ends in a backslash and differs from the program's path in case, and the
         // program must still count as lying inside it.
         system_.set_env("ProgramFiles", "C:\\Program Files\\");
         system_.set_program_executable("c:\\PROGRAM FILES\\quorvel\\quorvel.exe");
       },
       UpdateState::Managed},
      {"under a system prefix", [this](UpdaterLinks&) { system_.set_program_executable("/usr/bin/quorvel"); },
       UpdateState::Managed},
      {"owned by root", [this](UpdaterLinks&) { installation_.set_facts({true, true}); }, UpdateState::Managed},
      {"not a replaceable installation", [this](UpdaterLinks&) { installation_.set_facts({false, false}); },
       UpdateState::Managed},
  };
  for (const auto& c : cases) {
    // The fakes last for the whole test, so each row starts by putting back an installation that
    // may update itself.
    system_.set_env("ProgramFiles", std::nullopt);
    system_.set_program_executable("/home/vet/.local/lib/quorvel/versions/1.0.1/bin/quorvel");
    installation_.set_facts({true, false});
    UpdaterLinks l = links();
    c.arrange(l);
    Updater& u = updater(l);
    EXPECT_EQ(u.check(false), (UpdateStatus{c.state, std::nullopt})) << c.name;
    EXPECT_EQ(u.check(true), (UpdateStatus{c.state, std::nullopt})) << c.name;
  }
  // Counted over all rows: a managed or unconfigured program does not even ask the server.
  EXPECT_TRUE(events_.lines().empty());
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(installation_.installed().empty());
}

TEST_F(UpdaterTest, NoNewerReleaseChecksAndAnswersNone) {
  // The running version is 1.0.1. The offers are the same version, an older one, the same number
  // with a prefix and a suffix, and one with a part missing; none may count as newer.
  for (const std::string offered : {"1.0.1", "1.0.0", "v1.0.1-beta", "1.0"}) {
    publish(offered, kPackage);
    EXPECT_EQ(updater().check(false), (UpdateStatus{UpdateState::None, std::nullopt})) << offered;
  }
  std::vector<std::string> expected;
  // A new updater is made for each offer but events_ is shared, so four offers leave eight events.
  for (int i = 0; i < 4; ++i) {
    expected.push_back(status_event("checking"));
    expected.push_back(status_event("none"));
  }
  EXPECT_EQ(events_.lines(), expected);
  // Only the manifest was fetched.
  for (const auto& request : server_.requests()) EXPECT_EQ(request.target, kManifestPath);
}

TEST_F(UpdaterTest, ANewerReleaseIsReadyAndRestartToUpdateInstallsIt) {
  publish("1.2.0", kPackage);
  Updater& u = updater();
  // check(false) downloads and verifies but leaves the install to the user, so there is no install
  // and no clean-up yet.
  EXPECT_EQ(u.check(false), (UpdateStatus{UpdateState::Ready, "1.2.0"}));
  EXPECT_EQ(events_.lines(), (std::vector<std::string>{status_event("checking"),
                                                        status_event("downloading", "1.2.0"),
                                                        status_event("ready", "1.2.0")}));
  EXPECT_TRUE(installation_.installed().empty());
  EXPECT_EQ(cleanups(), 0);
  // The verified package waits on disk, not in memory.
  EXPECT_EQ(package_names().size(), 1u);

  EXPECT_TRUE(u.restart_to_update());
  ASSERT_EQ(installation_.installed().size(), 1u);
  EXPECT_EQ(installation_.installed()[0].package, kPackage);
  EXPECT_EQ(installation_.installed()[0].version, "1.2.0");
  // The false reports an install that did not fail; the test of a failed install expects true
  // here.
  EXPECT_EQ(installation_.restarts(), std::vector<bool>{false});
  // Installing runs off the UI thread: the cleanup was handed to it and waited for.
  join_ui_threads();
  EXPECT_EQ(cleanups(), 1);
  // One task was posted and one clean-up ran, so the clean-up was not run a second time on the
  // installing thread.
  EXPECT_EQ(posted_, 1);
  EXPECT_TRUE(package_names().empty()) << "the installed package is removed";
  // Taken: nothing is pending any more.
  EXPECT_FALSE(u.restart_to_update());
  EXPECT_EQ(installation_.installed().size(), 1u);
}

TEST_F(UpdaterTest, TheLatestReadyReleaseReplacesAnEarlierOne) {
  // The same updater makes both checks, as the pending release belongs to it.
  Updater& u = updater();
  publish("1.1.0", "older package");
  ASSERT_EQ(u.check(false).state, UpdateState::Ready);
  publish("1.2.0", kPackage);
  ASSERT_EQ(u.check(false).state, UpdateState::Ready);
  EXPECT_EQ(package_names().size(), 1u) << "the replaced package is removed";
  EXPECT_TRUE(u.restart_to_update());
  ASSERT_EQ(installation_.installed().size(), 1u);
  EXPECT_EQ(installation_.installed()[0].version, "1.2.0");
}

TEST_F(UpdaterTest, AutomaticOrRequiredUpdatesInstallAtOnceAfterTheCleanup) {
  const struct {
    std::string name;
    bool auto_install;
    std::string extra;
    bool installs;
  } cases[] = {
      {"the daily loop's check", true, "", true},
      {"minimumVersion above the running one", false, R"("minimumVersion":"1.1.0",)", true},
      {"minimumVersion equal to the running one", false, R"("minimumVersion":"1.0.1",)", false},
      {"numeric minimumVersion", false, R"("minimumVersion":9,)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // installation_ collects installs over all rows, so each row compares with the count from
    // before it.
    const auto installed_before = installation_.installed().size();
    publish("1.2.0", kPackage, nullptr, c.extra);
    Updater& u = updater();
    u.check(c.auto_install);
    join_ui_threads();
    EXPECT_EQ(installation_.installed().size(), installed_before + (c.installs ? 1 : 0));
    if (c.installs) {
      EXPECT_EQ(installation_.installed().back().version, "1.2.0");
      // Handed to the UI thread and waited for before installing.
      EXPECT_EQ(posted_, cleanups());
      // An update that was installed at once must not stay pending, or it could be installed a
      // second time.
      EXPECT_FALSE(u.restart_to_update());
    } else {
      // When nothing forced the install, the package must still be there to be installed on
      // request.
      EXPECT_TRUE(u.restart_to_update());
    }
  }
  // Installing adds no status event of its own, so "ready" stays the last one.
  EXPECT_EQ(events_.lines().back(), status_event("ready", "1.2.0"));
}

TEST_F(UpdaterTest, WithoutAUiThreadTheCleanupRunsBeforeInstallingAnyway) {
  publish("1.2.0", kPackage);
  UpdaterLinks l = links();
  // The post fails and the task is dropped, so the one clean-up counted below must have been run
  // by the updater itself.
  l.post_to_ui_thread = [](std::function<void()>) -> Status { return fail("the event loop has ended"); };
  updater(l).check(true);
  EXPECT_EQ(cleanups(), 1);
  EXPECT_EQ(installation_.installed().size(), 1u);
}

// The package is checked and installed from its file: a release may be far larger than
// the 16 MiB the program reads into memory.
TEST_F(UpdaterTest, AReleaseLargerThanTheFileReaderTakesInstalls) {
  // (17 << 20) + 3 = 17,825,795 bytes. The extra 3 keep the length from being a round multiple of
  // a block size.
  const std::string large((std::size_t{17} << 20) + 3, 'r');
  publish("1.2.0", large);
  Updater& u = updater();
  ASSERT_EQ(u.check(false), (UpdateStatus{UpdateState::Ready, "1.2.0"}));
  ASSERT_TRUE(u.restart_to_update());
  ASSERT_EQ(installation_.installed().size(), 1u);
  // Compared inside EXPECT_TRUE so that a mismatch does not print both packages of 17 MiB.
  EXPECT_TRUE(installation_.installed()[0].package == large);
}

TEST_F(UpdaterTest, AFailedInstallStillRestartsAndSaysSo) {
  publish("1.2.0", kPackage);
  installation_.fail_install("No space left on device");
  Updater& u = updater();
  ASSERT_EQ(u.check(false).state, UpdateState::Ready);
  EXPECT_TRUE(u.restart_to_update());
  // The program has already cleaned up by the time the install fails, so it is restarted all the
  // same, with true passed on to tell the failure.
  EXPECT_EQ(installation_.restarts(), std::vector<bool>{true});
}

TEST_F(UpdaterTest, EveryFailureEndsInErrorAndInstallsNothing) {
  const std::string good_manifest = publish("1.2.0", kPackage);
  struct Case {
    std::string name;
    std::function<void()> arrange;
    // True when the "downloading" event is expected before the error.
    bool reached_download;
  };
  const Case cases[] = {
      {"signed by another key", [&] { publish("1.2.0", kPackage, stranger_); }, true},
      // A genuine older release offered as a newer one: a rollback needs no key.
      {"signed as another version", [&] { publish("1.2.0", kPackage, nullptr, "", "1.1.0"); }, true},
      {"signed without a version", [&] { publish("1.2.0", kPackage, nullptr, "", ""); }, true},
      {"package changed after signing",
       [&] {
         publish("1.2.0", kPackage);
         server_.answer(kPackagePath, 200, kPackage + "!");
       },
       true},
      {"server error for the manifest", [&] { server_.answer(kManifestPath, 500, "oops"); }, false},
      {"manifest not JSON", [&] { server_.answer(kManifestPath, 200, "<html>hello</html>"); }, false},
      {"manifest without this platform",
       [&] { server_.answer(kManifestPath, 200, R"({"version":"1.2.0","platforms":{}})"); }, true},
      {"manifest server stalls", [&] { server_.stall(kManifestPath); }, false},
      {"download stalls",
       [&] {
         publish("1.2.0", kPackage);
         server_.stall(kPackagePath);
       },
       true},
      {"download cut short",
       [&] {
         publish("1.2.0", kPackage);
         server_.truncated(kPackagePath, 5000, 100);
       },
       true},
      {"download missing",
       [&] {
         publish("1.2.0", kPackage);
         server_.answer(kPackagePath, 404, "no");
       },
       true},
      {"download redirected to http",
       [&] {
         publish("1.2.0", kPackage);
         server_.redirect(kPackagePath, 302, "http://127.0.0.1:" + std::to_string(server_.port()) + "/x");
       },
       true},
      {"download larger than allowed", [&] { publish("1.2.0", std::string(3000, 'x')); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both good answers are put back before every row, so a row's arrange() states only what goes
    // wrong in it.
    server_.answer(kManifestPath, 200, good_manifest);
    server_.answer(kPackagePath, 200, kPackage);
    c.arrange();
    UpdaterLinks l = links();
    l.download_limits.max_body_bytes = 2000;
    Updater& u = updater(l);
    const auto before = events_.lines().size();
    // check(true) would install at once if everything passed, so this is the strictest way to show
    // that the failure stops the round.
    EXPECT_EQ(u.check(true), (UpdateStatus{UpdateState::Error, std::nullopt}));
    const auto all = events_.lines();
    // events_ grows over all rows; only what this row added is compared.
    const std::vector<std::string> emitted(all.begin() + static_cast<long>(before), all.end());
    std::vector<std::string> expected{status_event("checking")};
    if (c.reached_download) expected.push_back(status_event("downloading", "1.2.0"));
    expected.push_back(status_event("error"));
    EXPECT_EQ(emitted, expected);
    // A failed round must leave nothing pending that a later restart could install.
    EXPECT_FALSE(u.restart_to_update());
  }
  EXPECT_TRUE(installation_.installed().empty());
  EXPECT_TRUE(installation_.restarts().empty());
  EXPECT_EQ(cleanups(), 0);
  // Downloads that were refused or cut short must be removed from disk too.
  EXPECT_TRUE(package_names().empty());
}

TEST_F(UpdaterTest, PendingUpdateIsTakenOnceAndAReplacedPackageIsRemoved) {
  PendingUpdate pending;
  EXPECT_FALSE(pending.take());
  quorvel::testing::write_file(temp_ / "a", "a");
  quorvel::testing::write_file(temp_ / "b", "b");
  // The PackageFile owns the file at its path and removes it when destroyed. Storing a second
  // release destroys the first one's owner, so "a" goes while "b" stays.
  EXPECT_TRUE(pending.store({Release{"1.1.0", std::nullopt, std::nullopt}, PackageFile(system_, temp_ / "a")}));
  EXPECT_TRUE(pending.store({Release{"1.2.0", std::nullopt, std::nullopt}, PackageFile(system_, temp_ / "b")}));
  EXPECT_FALSE(std::filesystem::exists(temp_ / "a"));
  auto taken = pending.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->release.version, "1.2.0");
  EXPECT_EQ(taken->package.path(), temp_ / "b");
  EXPECT_FALSE(pending.take());
  // Taking hands the ownership to the caller: "b" lasts as long as `taken` and is removed with it.
  taken.reset();
  EXPECT_FALSE(std::filesystem::exists(temp_ / "b"));
}

TEST_F(UpdaterTest, TheDailyLoopChecksAtOnceThenADayAfterEachCheck) {
  // The offer equals the running version, so each check makes exactly one request, for the
  // manifest, and the request count equals the number of checks.
  publish("1.0.1", kPackage);
  bridge::AsyncRuntime runtime;
  Updater& u = updater();
  auto manifest_requests = [this] { return server_.requests().size(); };
  auto wait_for = [&](std::size_t requests) {
    // Waits up to 500 x 10 ms = 5 s until the requests have arrived and the loop is waiting on the
    // clock again. Advancing the clock before the loop waits would make the next wait begin at the
    // later time, and the expected check would not come.
    for (int i = 0; i < 500 && (manifest_requests() < requests || clock_.waiters() == 0); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  u.start_loop(runtime);
  wait_for(1);
  EXPECT_EQ(manifest_requests(), 1u);
  // One millisecond short of the interval must not start a check; the single one added below must.
  clock_.advance(kCheckIntervalMs - 1);
  // Real time, which gives a check that came too early the chance to show up before the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(manifest_requests(), 1u);
  clock_.advance(1);
  wait_for(2);
  EXPECT_EQ(manifest_requests(), 2u);
  clock_.advance(kCheckIntervalMs);
  wait_for(3);
  EXPECT_EQ(manifest_requests(), 3u);
  // After stop() a further day must start nothing. The runtime is shut down before the count so
  // that no loop is left running that could still add a request.
  u.stop();
  clock_.advance(kCheckIntervalMs);
  runtime.shutdown();
  EXPECT_EQ(manifest_requests(), 3u);
  EXPECT_EQ(events_.lines(), (std::vector<std::string>{status_event("checking"), status_event("none"),
                                                        status_event("checking"), status_event("none"),
                                                        status_event("checking"), status_event("none")}));
}

TEST_F(UpdaterTest, AfterAFailedInstallTheLoopWaitsADayFirst) {
  publish("1.0.1", kPackage);
  bridge::AsyncRuntime runtime;
  // Set before the updater is made and its loop started, as this variable is what tells the new
  // process that the last install failed.
  system_.set_env(platform::kInstallFailedVariable, "1");
  Updater& u = updater();
  u.start_loop(runtime);
  // The loop must reach its wait on the clock first, for up to 200 x 5 ms = 1 s. Only then does an
  // empty request list show that it skipped the check at start.
  for (int i = 0; i < 200 && clock_.waiters() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(server_.requests().empty());
  clock_.advance(kCheckIntervalMs);
  for (int i = 0; i < 500 && server_.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server_.requests().size(), 1u);
  u.stop();
  runtime.shutdown();
}

TEST_F(UpdaterTest, CommandsAnswerTheStatusAndFalseWithNothingPending) {
  publish("1.2.0", kPackage);
  bridge::AsyncRuntime runtime;
  bridge::Registry registry(runtime);
  register_update_commands(registry, updater());
  // Replies may come on the runtime's threads, so both maps are guarded by this lock while calls
  // are running.
  std::mutex mutex;
  std::condition_variable answered;
  std::map<std::string, std::string> answers;
  std::map<std::string, std::thread::id> answered_on;
  auto reply_to = [&](std::string name) {
    // `name` is captured by value because the reply runs after reply_to has returned; the rest is
    // captured by reference and lives until the end of the test.
    return [&, name](bridge::Answer answer) {
      std::lock_guard lock(mutex);
      answers[name] = answer ? answer->dump() : "error: " + answer.error();
      answered_on[name] = std::this_thread::get_id();
      answered.notify_all();
    };
  };
  auto wait_for_answers = [&](std::size_t count) {
    // Gives up after 20 s without failing by itself; the comparison of all answers below then
    // shows what is missing. The count is of different names, so each call needs a name of its
    // own.
    std::unique_lock lock(mutex);
    answered.wait_for(lock, std::chrono::seconds(20), [&] { return answers.size() == count; });
  };
  registry.dispatch("restart_to_update", Json::object(), reply_to("nothing pending"));
  // Each command is waited for before the next is sent, since its answer depends on the state the
  // one before left: nothing pending, then a ready release, then its install.
  wait_for_answers(1);
  registry.dispatch("check_for_update", Json::object(), reply_to("check"));
  wait_for_answers(2);
  registry.dispatch("restart_to_update", Json::object(), reply_to("install"));
  wait_for_answers(3);
  runtime.shutdown();
  join_ui_threads();
  EXPECT_EQ(answers, (std::map<std::string, std::string>{{"nothing pending", "false"},
                                                         {"check", R"({"state":"ready","version":"1.2.0"})"},
                                                         {"install", "true"}}));
  // Unpacking a release never holds the UI thread (this one, which dispatches).
  EXPECT_NE(answered_on["install"], std::this_thread::get_id());
  EXPECT_EQ(installation_.installed().size(), 1u);
}

}  // namespace
}  // namespace quorvel::updater::testing

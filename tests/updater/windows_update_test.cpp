// The updater on Windows with the real pieces under Wine: the manifest and the installer
// served over HTTPS on loopback, fetched with WinHTTP, checked with minisign, and the
// per-user installer (scripts/windows-installer.sh) run by the Windows installation over a
// program whose files are in use. Only the restart is recorded, not done: it would end
// this test program (the restarted program's wait is tested beside the installation).
#ifdef _WIN32

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/windows/win_installation.h"
#include "support/windows/run_uninstaller.h"
#include "updater_fixture.h"

namespace quorvel::updater::testing {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quorvel";

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::optional<std::wstring> uninstall_value(const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

// The Windows installation with its restart recorded.
class RecordedRestart final : public platform::Installation {
 public:
  explicit RecordedRestart(const fs::path& executable) : real_(executable, {}) {}
  std::string platform_key() override { return real_.platform_key(); }
  platform::InstallationFacts facts() override { return real_.facts(); }
  Status install(const fs::path& package, std::string_view version) override { return real_.install(package, version); }
  void restart(bool install_failed) override { restarts.push_back(install_failed); }
  void settle() override { real_.settle(); }

  std::vector<bool> restarts;

 private:
  platform::windows::WindowsInstallation real_;
};

class WindowsUpdateTest : public UpdaterTest {
 protected:
  void SetUp() override {
    const char* installer = std::getenv("QUORVEL_WINDOWS_INSTALLER");
    if (!installer || !*installer) GTEST_SKIP() << "QUORVEL_WINDOWS_INSTALLER not set: scripts/windows-installer.sh makes it";
    setup_ = contents(fs::path(installer[0] == '/' ? "Z:" + std::string(installer) : std::string(installer)));
    ASSERT_EQ(setup_.substr(0, 2), "MZ");
    // The running release as the installer left it (its uninstaller marks it as one).
    folder_ = temp_.path() / "Programs" / "quorvel";
    fs::create_directories(folder_);
    for (const char* file : {"quorvel.exe", "WebView2Loader.dll", "uninstall.exe"}) {
      quorvel::testing::write_file(folder_ / file, "old");
    }
    system_.set_program_executable(folder_ / "quorvel.exe");
    windows_ = std::make_unique<RecordedRestart>(folder_ / "quorvel.exe");
  }
  void TearDown() override {
    if (folder_.empty() || contents(folder_ / "uninstall.exe") == "old") return;
    quorvel::testing::run_uninstaller(folder_);
  }

  UpdaterLinks windows_links() {
    UpdaterLinks l = links();
    l.installation = windows_.get();
    return l;
  }

  std::string setup_;
  fs::path folder_;
  std::unique_ptr<RecordedRestart> windows_;
};

TEST_F(WindowsUpdateTest, ANewerReleaseIsDownloadedCheckedAndInstalledOverTheRunningOne) {
  publish("9.1.0", setup_);
  Updater& u = updater(windows_links());
  EXPECT_FALSE(u.managed());
  u.check(true);
  join_ui_threads();
  EXPECT_EQ(windows_->restarts, std::vector<bool>{false});
  EXPECT_EQ(contents(folder_ / "quorvel.exe").substr(0, 2), "MZ");
  EXPECT_EQ(contents(folder_ / "quorvel.exe.previous"), "old");
  EXPECT_EQ(uninstall_value(L"InstallLocation"), folder_.wstring());
  EXPECT_TRUE(uninstall_value(L"DisplayVersion").has_value());
  // The new version, once started, tidies what the old one left.
  windows_->settle();
  EXPECT_FALSE(fs::exists(folder_ / "quorvel.exe.previous"));
  EXPECT_FALSE(fs::exists(folder_ / "WebView2Loader.dll.previous"));
}

TEST_F(WindowsUpdateTest, ATamperedInstallerIsRefusedAndNothingRuns) {
  const struct {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"one byte changed",
       [&] {
         publish("9.1.0", setup_);
         std::string changed = setup_;
         changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
         server_.answer(kPackagePath, 200, changed);
       }},
      {"signed by another key", [&] { publish("9.1.0", setup_, stranger_); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    Updater& u = updater(windows_links());
    EXPECT_EQ(u.check(true), (UpdateStatus{UpdateState::Error, std::nullopt}));
    EXPECT_EQ(events_.lines().back(), status_event("error"));
  }
  EXPECT_TRUE(windows_->restarts.empty());
  EXPECT_EQ(cleanups(), 0);
  for (const char* file : {"quorvel.exe", "WebView2Loader.dll", "uninstall.exe"}) {
    EXPECT_EQ(contents(folder_ / file), "old") << file;
    EXPECT_FALSE(fs::exists(folder_ / (std::string(file) + ".previous"))) << file;
  }
  EXPECT_NE(uninstall_value(L"InstallLocation"), folder_.wstring());
}

}  // namespace
}  // namespace quorvel::updater::testing

#endif  // _WIN32

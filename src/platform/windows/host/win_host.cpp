/*
 * Opens the program on the Windows desktop and ties its pieces together: instance lock, COM,
 * frame, message window, tray icon, and web view or test seam. open_host reads the command line
 * and passes it to open_windows_host, which either hands the launch to the program already running
 * or builds a WinHost from WinHostParts. From then on, events of the frame, the page and later
 * launches reach handlers_ through the lambdas set in the constructor, and lines for the page
 * leave through deliver_to_page. run pumps the UI thread's messages until quit.
 */
#include "platform/windows/host/win_host.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>

#include "platform/windows/host/app_identity.h"
#include "platform/windows/host/panel_web_view.h"
#include "platform/windows/host/win_panel_window.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win_installation.h"
#include "platform/windows/windows_platform.h"
#include "platform/windows/windows_system.h"
#ifdef QUORVEL_TEST_SEAM
#include "platform/windows/host/test_seam_pipe.h"
#endif

namespace quorvel::platform::windows {

// The callbacks look up handlers_ when they fire, so set_handlers may come after construction, and
// an event without a handler is ignored. They capture this, so the destructor has to clear them.
WinHost::WinHost(WinHostParts parts) : parts_(std::move(parts)) {
  PanelFrameEvents events;
  events.on_close = [this] {
    if (handlers_.on_close_requested) handlers_.on_close_requested();
  };
  events.on_session_end = [this] {
    if (handlers_.on_terminate) handlers_.on_terminate();
  };
  events.on_resize = [this] {
    // The frame gets its events before the web view below is made, and there is no web view at all
    // when the page is played through the seam.
    if (web_view_) web_view_->fit();
  };
  parts_.frame->set_events(std::move(events));
  if (parts_.runtime) {
    web_view_ = std::make_unique<PanelWebView>(
        parts_.frame->window(), *parts_.runtime, parts_.web_view_data, parts_.developer_tools,
        [this](std::string_view text) { page_message(text); },
        [this](const std::string& reason) {
          // Told from the loop, where the program's own handlers are in place (the runtime
          // may refuse before this constructor has even returned).
          (void)post_to_ui_thread([this, reason] {
            if (handlers_.on_failure) handlers_.on_failure(reason);
          });
        });
  }
#ifdef QUORVEL_TEST_SEAM
  if (!parts_.runtime) page_lines_ = std::make_shared<PageLines>();
#endif
  parts_.messages->set_on_arguments([this](const std::vector<std::string>& arguments) {
    if (handlers_.on_second_launch) handlers_.on_second_launch(arguments);
  });
}

// Callers go before what they call. The test seam posts through the message window and hands page
// lines to page_message, so it stops first; then the message window and the frame lose their
// callbacks into this object before they are destroyed. The instance lock is not touched here: as
// the first member of parts_ it goes last, after the windows.
WinHost::~WinHost() {
  close_test_seam();
  tray_.reset();
  parts_.messages->set_on_arguments(nullptr);
  parts_.frame->set_events({});
  // The view goes before the window it lives in, and COM after both.
  web_view_.reset();
  parts_.messages.reset();
  parts_.frame.reset();
  parts_.apartment.reset();
}

Result<std::unique_ptr<Platform>> WinHost::make_platform() {
  auto platform = make_windows_platform();
  if (!platform) return fail(platform.error());
  // The panel window borrows the frame's window, the platform's monitors and this message window
  // by reference, so the returned platform must not be used once the host is gone.
  MessageWindow& messages = *parts_.messages;
  (*platform)->panel_window = std::make_unique<WinPanelWindow>(
      parts_.frame->window(), *(*platform)->monitors,
      [&messages](std::function<void()> task) { return messages.post(std::move(task)); });
  return std::move(*platform);
}

void WinHost::set_handlers(HostHandlers handlers) { handlers_ = std::move(handlers); }

void WinHost::page_message(std::string_view text) {
  if (handlers_.on_page_message) handlers_.on_page_message(text);
}

void WinHost::load_page() {
  if (web_view_) web_view_->load();
}

void WinHost::deliver_to_page(const std::string& line) {
  if (web_view_) {
    web_view_->post(line);
    return;
  }
#ifdef QUORVEL_TEST_SEAM
  if (page_lines_) page_lines_->add(line);
#endif
}

Status WinHost::post_to_ui_thread(std::function<void()> task) { return parts_.messages->post(std::move(task)); }

Status WinHost::create_tray(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers) {
  // A second call keeps the icon that is there and drops the new menu and handlers. To change
  // them, call remove_tray first.
  if (tray_) return Status::success();
  auto tray = NotifyIcon::create(menu, std::move(handlers));
  if (!tray) return fail(tray.error());
  tray_ = std::move(*tray);
  return Status::success();
}

void WinHost::remove_tray() { tray_.reset(); }

bool WinHost::has_tray() { return tray_ != nullptr; }

int WinHost::run() {
  MSG message{};
  for (;;) {
    // GetMessageW has three outcomes, not two: 0 is WM_QUIT, whose wParam is the code given to
    // quit; -1 is an error, which ends the loop with 1 and would pass for a message in a plain
    // true-or-false test; anything else is dispatched.
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// WM_QUIT goes to the calling thread's own queue, so this ends run only when called on the UI
// thread.
void WinHost::quit(int code) { ::PostQuitMessage(code); }

Status WinHost::open_test_seam(TestSeamHandlers handlers) {
#ifdef QUORVEL_TEST_SEAM
  TestSeamPipe::PageStandIn page;
  if (page_lines_) {
    page.lines = page_lines_;
    page.on_message = [this](std::string_view text) { page_message(text); };
  }
  MessageWindow& messages = *parts_.messages;
  auto pipe = TestSeamPipe::start(
      test_seam_pipe_name(), std::move(handlers),
      [&messages](std::function<void()> task) { return messages.post(std::move(task)); }, std::move(page));
  if (!pipe) return fail(pipe.error());
  test_seam_ = std::move(*pipe);
  return Status::success();
#else
  return fail("this build has no test seam");
#endif
}

void WinHost::close_test_seam() {
#ifdef QUORVEL_TEST_SEAM
  // Does nothing when no seam is open, so the destructor can call this after an earlier close.
  test_seam_.reset();
#endif
}

namespace {

std::vector<std::string> launch_arguments() {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // Word 0 is the program's name and is skipped: quorvel.exe --a "b c" gives two arguments, --a
  // and b c. If the split fails, words is null and the list is empty.
  for (int i = 1; words && i < count; ++i) arguments.push_back(narrow(words[i]));
  if (words) ::LocalFree(words);
  return arguments;
}

std::wstring executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A result equal to the buffer size means the path was cut off. A path of 300 characters fills
    // the first buffer of 260 and returns 260, so the buffer grows to 520; the next call returns
    // 300, which fits, and the text is trimmed to it.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path().wstring();
}

#ifdef QUORVEL_TEST_SEAM
// Test builds under a desktop without the WebView2 Runtime (Wine): the test driver plays the
// page through the seam.
bool page_through_seam() {
  const char* page = std::getenv("QUORVEL_TEST_PAGE");
  return page && std::string_view(page) == "seam";
}
#endif

}  // namespace

}  // namespace quorvel::platform::windows

namespace quorvel::platform::windows {

Result<std::variant<std::unique_ptr<Host>, HandedOver>> open_windows_host(const std::vector<std::string>& arguments,
                                                                          const HostOptions& options) {
  // After an update the old program may still be ending: its lock must not take this launch.
  wait_for_replaced_process();
  auto lock = claim_instance_lock(kInstanceLockName);
  if (!lock) return fail(lock.error());
  // Another instance holds the lock: this launch passes its arguments to that one's message window
  // and makes no host of its own.
  if (std::holds_alternative<AlreadyRunning>(*lock)) {
    if (Status handed = hand_over_arguments(kMessageWindowClass, arguments); !handed) {
      return fail("quorvel is already running and did not take this launch: " + handed.error());
    }
    return std::variant<std::unique_ptr<Host>, HandedOver>(HandedOver{0});
  }

  // From here parts owns the lock and whatever is made below, so an early return gives it all back
  // in reverse order: message window, frame, COM, then the lock.
  WinHostParts parts(std::move(std::get<InstanceLock>(*lock)));
  parts.developer_tools = options.developer_tools;
  bool with_web_view = true;
#ifdef QUORVEL_TEST_SEAM
  with_web_view = !page_through_seam();
#endif
  if (with_web_view) {
    // Checked before any window is made, so a machine without the runtime gets the error and no
    // empty panel.
    auto runtime = find_webview_runtime(executable_folder());
    if (!runtime) return fail(runtime.error());
    parts.runtime = std::move(*runtime);
    parts.web_view_data = WindowsSystem().vault_base_folder() / "quorvel" / "WebView2";
  }
  parts.apartment = std::make_unique<ComApartment>();
  if (!parts.apartment->entered()) return fail("COM cannot be initialised on the UI thread");
  auto frame = PanelFrame::create();
  if (!frame) return fail(frame.error());
  parts.frame = std::move(*frame);
  // Last: a second launch that finds this window finds a program ready to take its arguments.
  auto messages = MessageWindow::create(kMessageWindowClass);
  if (!messages) return fail(messages.error());
  parts.messages = std::move(*messages);
  return std::variant<std::unique_ptr<Host>, HandedOver>(std::make_unique<WinHost>(std::move(parts)));
}

}  // namespace quorvel::platform::windows

namespace quorvel::platform {

Result<std::variant<std::unique_ptr<Host>, HandedOver>> open_host(int, char**, const HostOptions& options) {
  // argv is in the ANSI code page; the command line itself is UTF-16.
  return windows::open_windows_host(windows::launch_arguments(), options);
}

void show_start_failure(const std::string& text) {
  // A program started from the desktop, the Start menu or at sign-in has no standard error:
  // without this the person who started it would see nothing at all.
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  // Any usable standard error means no message box. With the error output redirected to a file,
  // for instance, the type is FILE_TYPE_DISK and this returns.
  if (error != nullptr && error != INVALID_HANDLE_VALUE && ::GetFileType(error) != FILE_TYPE_UNKNOWN) return;
  ::MessageBoxW(nullptr, windows::wide(text).c_str(), L"quorvel", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace quorvel::platform

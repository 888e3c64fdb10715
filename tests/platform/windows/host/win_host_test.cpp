// The Windows host as quorvel.exe opens it: the start refused without the WebView2 Runtime
// (Wine has none) leaving nothing behind, a web view that cannot be made ending the run
// with its reason, a second launch handing its link to the first, the UI loop, the tray,
// and the test seam's pipe with the driver playing the page.

#include "platform/windows/host/win_host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/windows/host/app_identity.h"
#include "platform/windows/host/test_seam_pipe.h"
#include "platform/windows/host/webview2_runtime.h"

namespace quorvel::platform::windows {
namespace {

// Opens the real host inside the test process and drives it from the outside: through a second
// launch, through posted tasks and through the seam's named pipe. Tests that need a running host
// set the page variable first, call open_first() and then either run the loop or pump messages
// themselves. Where the web view has to fail, the host is put together by hand from its parts,
// with a replacement function that makes the environment. Window counts and a fresh claim of the
// lock show what a start left behind.
std::wstring own_folder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\'));
}

// Counts top-level windows of every process on the desktop, hidden ones included. EnumWindows
// hands its LPARAM to the callback unchanged, which is how the captureless lambda reaches the
// counter. Message-only windows are not enumerated and need FindWindowExW under HWND_MESSAGE.
int windows_of_class(const wchar_t* class_name) {
  struct Search {
    const wchar_t* class_name;
    int count = 0;
  } search{class_name};
  ::EnumWindows(
      [](HWND window, LPARAM context) {
        auto* s = reinterpret_cast<Search*>(context);
        wchar_t name[128] = {};
        ::GetClassNameW(window, name, 128);
        if (std::wstring(name) == s->class_name) ++s->count;
        // TRUE continues the enumeration; stopping at a match would hide a second window of the
        // class.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.count;
}

// Sets QUORVEL_TEST_PAGE for one test.
struct PageThroughSeam {
  // The variable belongs to the whole process. The tests declare this object before the host, so
  // it is set when the host opens and is reset only after the host is gone.
  explicit PageThroughSeam(const char* value) { _putenv_s("QUORVEL_TEST_PAGE", value); }
  ~PageThroughSeam() { _putenv_s("QUORVEL_TEST_PAGE", ""); }
};

// Returns null after recording the failure, since gtest's ASSERT macros cannot be used in a
// function that returns a value; callers assert on the pointer. Being handed over counts as a
// failure too: it means another instance was already running.
std::unique_ptr<Host> open_first() {
  auto opened = open_windows_host({}, HostOptions{});
  if (!opened) {
    ADD_FAILURE() << opened.error();
    return nullptr;
  }
  if (!std::holds_alternative<std::unique_ptr<Host>>(*opened)) {
    ADD_FAILURE() << "handed over instead of starting";
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<Host>>(*opened));
}

// Gives up after 2000 rounds of at least 5 ms, so after 10 seconds or more, and does not report
// it. The caller has to check the outcome itself.
void pump_until(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    ::Sleep(5);
  }
}

// One request on the seam's pipe, as a test driver sends it.
std::string seam_request(const std::string& request) {
  const std::wstring name = test_seam_pipe_name();
  HANDLE pipe = INVALID_HANDLE_VALUE;
  // WaitNamedPipeW returns at once when no such pipe exists, and another client may take the free
  // instance between the wait and the next open. Hence the repeated attempts, up to 100.
  for (int i = 0; i < 100 && pipe == INVALID_HANDLE_VALUE; ++i) {
    pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) ::WaitNamedPipeW(name.c_str(), 100);
  }
  if (pipe == INVALID_HANDLE_VALUE) return "no pipe";
  // A client's handle starts in byte mode. Message mode makes ReadFile stop at the end of one
  // message, which the loop below takes as the end of the reply.
  DWORD mode = PIPE_READMODE_MESSAGE;
  ::SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  DWORD bytes = 0;
  ::WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &bytes, nullptr);
  std::string reply;
  char buffer[4096];
  // ERROR_MORE_DATA means the buffer holds only part of the message. A reply of 5000 bytes comes
  // as 4096 with that error and then 904 with success, which ends the loop.
  for (;;) {
    const BOOL done = ::ReadFile(pipe, buffer, sizeof buffer, &bytes, nullptr);
    reply.append(buffer, bytes);
    if (done || ::GetLastError() != ERROR_MORE_DATA) break;
  }
  ::CloseHandle(pipe);
  return reply;
}

TEST(WinHost, WithoutTheWebViewRuntimeTheStartFailsWithWhatToInstallAndLeavesNothing) {
  const auto found = find_webview_runtime(own_folder());
  // The failure can be seen only where the runtime is absent, so a machine that has it skips the
  // test.
  if (found) GTEST_SKIP() << "this machine has the WebView2 Runtime " << found->version;
  ASSERT_EQ(found.error(), kWebViewRuntimeMissing);
  EXPECT_NE(found.error().find("WebView2 Runtime"), std::string::npos);

  auto opened = open_windows_host({}, HostOptions{});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), kWebViewRuntimeMissing);
  EXPECT_EQ(windows_of_class(kPanelWindowClass), 0);
  // A message-only window does not show up in windows_of_class, so it is looked up under
  // HWND_MESSAGE.
  EXPECT_EQ(::FindWindowExW(HWND_MESSAGE, nullptr, kMessageWindowClass, nullptr), nullptr);
  auto lock = claim_instance_lock(kInstanceLockName);
  ASSERT_TRUE(lock);
  EXPECT_TRUE(std::holds_alternative<InstanceLock>(*lock)) << "the lock went with the failed start";
}

// Runtimes that cannot make the view: one that refuses to start, one whose environment fails.
HRESULT STDAPICALLTYPE refuse_to_start(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
  // Fails the call itself and never invokes the completion handler. E_FAIL is the 0x80004005 in
  // the expected reason.
  return E_FAIL;
}
HRESULT STDAPICALLTYPE fail_the_environment(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  // The call itself succeeds and the error, E_ACCESSDENIED or 0x80070005, arrives through the
  // handler. It is invoked before the function returns, so the host gets the completion while
  // still inside its start call.
  done->Invoke(E_ACCESSDENIED, nullptr);
  return S_OK;
}

TEST(WinHost, AWebViewThatCannotBeMadeEndsTheRunWithTheReason) {
  struct Row {
    const char* name;
    CreateEnvironment create;
    std::string reason;
  };
  const Row rows[] = {
      {"the runtime refuses to start", refuse_to_start, "the panel's web view could not be started: 0x80004005"},
      {"its environment fails", fail_the_environment, "the panel's web view could not be started: 0x80070005"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both rows claim the same name, so the second succeeds only if the first row's host released
    // the lock when it was destroyed at the end of its round.
    auto lock = claim_instance_lock(L"Local\\app.quorvel.Panel.WebViewFailureTest");
    ASSERT_TRUE(lock && std::holds_alternative<InstanceLock>(*lock));
    WinHostParts parts(std::move(std::get<InstanceLock>(*lock)));
    parts.apartment = std::make_unique<ComApartment>();
    auto frame = PanelFrame::create();
    ASSERT_TRUE(frame) << frame.error();
    parts.frame = std::move(*frame);
    auto messages = MessageWindow::create(kMessageWindowClass);
    ASSERT_TRUE(messages) << messages.error();
    parts.messages = std::move(*messages);
    // The row's function stands where the loaded runtime's would be, so no WebView2 installation
    // is needed.
    parts.runtime = WebViewRuntime{row.create, "test"};
    WinHost host(std::move(parts));
    std::vector<std::string> told;
    HostHandlers handlers;
    handlers.on_failure = [&](const std::string& reason) {
      told.push_back(reason);
      // Exit code 1 comes only from this handler, which tells a reported failure apart from the
      // watchdog's 2.
      host.quit(1);
    };
    host.set_handlers(std::move(handlers));
    // A host that never tells would keep its loop for ever: the timer ends it with 2.
    const UINT_PTR watchdog = ::SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { ::PostQuitMessage(2); });
    EXPECT_EQ(host.run(), 1);
    ::KillTimer(nullptr, watchdog);
    // Comparing the whole list also catches a reason that is told twice.
    EXPECT_EQ(told, std::vector<std::string>{row.reason});
  }
}

TEST(WinHost, AMissingLoaderIsNamedWithTheFolderItWasLookedFor) {
  const auto found = find_webview_runtime(L"C:\\quorvel-nowhere");
  ASSERT_FALSE(found);
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the message open.
  EXPECT_EQ(found.error().rfind("WebView2Loader.dll cannot be loaded from C:\\quorvel-nowhere", 0), 0u) << found.error();
  EXPECT_NE(found.error().find("reinstall quorvel"), std::string::npos);
}

TEST(WinHost, ASecondLaunchHandsItsLinkToTheFirstAndStartsNothing) {
  PageThroughSeam page("seam");
  auto first = open_first();
  ASSERT_TRUE(first);
  std::vector<std::vector<std::string>> received;
  HostHandlers handlers;
  handlers.on_second_launch = [&](const std::vector<std::string>& arguments) { received.push_back(arguments); };
  first->set_handlers(std::move(handlers));
  ASSERT_EQ(windows_of_class(kPanelWindowClass), 1);

  const std::vector<std::string> link = {"quorvel://auth/callback?code=abc&state=s"};
  // Both launches share this thread, and the received arguments are compared without any pumping.
  // The first host's handler therefore has to run before this call returns.
  auto second = open_windows_host(link, HostOptions{});
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(std::holds_alternative<HandedOver>(*second));
  EXPECT_EQ(std::get<HandedOver>(*second).exit_code, 0);
  EXPECT_EQ(received, (std::vector<std::vector<std::string>>{link}));
  EXPECT_EQ(windows_of_class(kPanelWindowClass), 1) << "no second panel";
}

TEST(WinHost, TheLoopRunsPostedTasksAndEndsWithTheCodeQuitGave) {
  PageThroughSeam page("seam");
  auto host = open_first();
  ASSERT_TRUE(host);
  std::atomic<bool> ran{false};
  // The thread is joined before run() starts, so the task has to wait in the queue until the loop
  // picks it up. Its quit(3) is then what ends the loop.
  std::thread([&] {
    (void)host->post_to_ui_thread([&] {
      ran = true;
      host->quit(3);
    });
  }).join();
  EXPECT_EQ(host->run(), 3);
  EXPECT_TRUE(ran);
}

TEST(WinHost, TheTrayIsMadeOnceAndRemoved) {
  PageThroughSeam page("seam");
  auto host = open_first();
  ASSERT_TRUE(host);
  const std::vector<TrayMenuItem> menu = {{"quit", "Quit quorvel"}};
  ASSERT_TRUE(host->create_tray(menu, {}));
  // The repeated call must succeed without adding anything; the window count below would show a
  // second tray window.
  ASSERT_TRUE(host->create_tray(menu, {}));
  EXPECT_TRUE(host->has_tray());
  EXPECT_EQ(windows_of_class(kTrayWindowClass), 1);
  host->remove_tray();
  EXPECT_FALSE(host->has_tray());
  EXPECT_EQ(windows_of_class(kTrayWindowClass), 0);
}

TEST(WinHost, TheSeamsPipeCarriesTheDriversRequestsAndThePagesLines) {
  PageThroughSeam page("seam");
  auto host = open_first();
  ASSERT_TRUE(host);
  std::vector<std::string> page_messages;
  HostHandlers handlers;
  handlers.on_page_message = [&](std::string_view text) {
    page_messages.emplace_back(text);
    // What the program does with a request: it answers to the page.
    host->deliver_to_page("{\"id\":1,\"ok\":null}");
  };
  host->set_handlers(std::move(handlers));
  TestSeamHandlers seam;
  // The driver sees the two outcomes differently: a failed Status comes back as "error" and its
  // text, while a success carries whatever was passed to reply, after "ok".
  seam.send = [](std::string_view message, TestSeamHandlers::Reply reply) -> Status {
    if (message == "bad") return fail("the message is not JSON");
    reply(std::string("page answered ") + std::string(message));
    return Status::success();
  };
  seam.events = [] { return std::string("[[\"hotkey-status\",{}]]"); };
  seam.first_request = [] { return std::string("null"); };
  ASSERT_TRUE(host->open_test_seam(std::move(seam)));

  std::vector<std::string> replies;
  std::atomic<bool> done{false};
  // seam_request blocks until its reply arrives, so the requests run on a thread of their own
  // while this one keeps dispatching messages.
  std::thread driver([&] {
    for (const char* request : {"Send\n{\"cmd\":1}", "Send\nbad", "Events", "FirstRequest",
                                "PageSend\n{\"id\":1,\"cmd\":\"hotkey_status\",\"args\":{}}", "PageLines", "PageLines",
                                "Nonsense"}) {
      replies.push_back(seam_request(request));
    }
    done = true;
  });
  pump_until([&] { return done.load(); });
  driver.join();
  // One reply for each of the eight requests, in order. PageSend itself returns an empty "ok"; the
  // line the handler delivered comes with the first PageLines, and the second finds nothing
  // because reading takes the lines away.
  EXPECT_EQ(replies, (std::vector<std::string>{"ok\npage answered {\"cmd\":1}", "error\nthe message is not JSON",
                                               "ok\n[[\"hotkey-status\",{}]]", "ok\nnull", "ok\n",
                                               "ok\n{\"id\":1,\"ok\":null}\n", "ok\n", "error\nunknown request: Nonsense"}));
  EXPECT_EQ(page_messages, (std::vector<std::string>{"{\"id\":1,\"cmd\":\"hotkey_status\",\"args\":{}}"}));
  host->close_test_seam();
}

}  // namespace
}  // namespace quorvel::platform::windows

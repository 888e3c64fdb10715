#pragma once
// A top-level window with classic Edit controls on a thread of its own that pumps its
// messages, as another program's window would: what the Windows desktop tests read, paste
// into and time out on.

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace quorvel::platform::windows::testing {

class EditWindowThread {
 public:
  struct Fields {
    HWND top = nullptr;
    HWND single = nullptr;
    HWND multi = nullptr;
    HWND password = nullptr;
    DWORD thread = 0;
  };

  EditWindowThread() {
    std::promise<Fields> made;
    auto ready = made.get_future();
    thread_ = std::thread([this, &made] {
      Fields fields;
      fields.thread = ::GetCurrentThreadId();
      fields.top = ::CreateWindowExW(0, L"STATIC", L"Practice \u00e9", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500,
                                     300, nullptr, nullptr, nullptr, nullptr);
      // Edits are children of the top-level window, as in a practice management program.
      fields.single = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10,
                                        300, 24, fields.top, nullptr, nullptr, nullptr);
      fields.multi = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, 10, 40, 300,
                                       100, fields.top, nullptr, nullptr, nullptr);
      fields.password = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_PASSWORD, 10, 150,
                                          300, 24, fields.top, nullptr, nullptr, nullptr);
      made.set_value(fields);
      MSG message;
      while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_APP) {
          // Runs a task on the window's thread (the task is the caller's, waited for).
          (*reinterpret_cast<std::function<void()>*>(message.lParam))();
          continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
      ::DestroyWindow(fields.top);
    });
    fields_ = ready.get();
  }

  ~EditWindowThread() {
    ::PostThreadMessageW(fields_.thread, WM_QUIT, 0, 0);
    thread_.join();
  }

  const Fields& fields() const { return fields_; }

  // Runs `task` on the window's thread and waits for it.
  void run(std::function<void()> task) {
    std::promise<void> done;
    std::function<void()> wrapped = [&] {
      task();
      done.set_value();
    };
    auto finished = done.get_future();
    ::PostThreadMessageW(fields_.thread, WM_APP, 0, reinterpret_cast<LPARAM>(&wrapped));
    finished.wait();
  }

 private:
  Fields fields_;
  std::thread thread_;
};

}  // namespace quorvel::platform::windows::testing

#include "platform/windows/host/message_window.h"

#include <deque>
#include <mutex>
#include <string_view>
#include <utility>

#include "common/trace.h"
#include "platform/windows/host/launch_arguments.h"
#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {

inline constexpr UINT kRunTasks = WM_APP + 1;
inline constexpr char kUiThreadGone[] = "the UI thread has ended";

struct MessageWindow::Queue {
  std::mutex mutex;
  HWND window = nullptr;  // null once the window is gone
  std::deque<std::function<void()>> tasks;
  bool wake_pending = false;
  ArgumentsHandler on_arguments;
};

namespace {

bool register_class(const wchar_t* class_name, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name;
  return ::RegisterClassExW(&window_class) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

Result<std::unique_ptr<MessageWindow>> MessageWindow::create(const wchar_t* class_name) {
  if (!register_class(class_name, window_proc)) return fail("cannot register the message window: " + last_error_text());
  auto queue = std::make_shared<Queue>();
  HWND window = ::CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  if (!window) return fail("cannot create the message window: " + last_error_text());
  queue->window = window;
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(queue.get()));
  // WM_COPYDATA keeps the system's filter: a process of lower integrity (a sandboxed page's
  // renderer) cannot hand the program arguments.
  return std::unique_ptr<MessageWindow>(new MessageWindow(std::move(queue)));
}

MessageWindow::MessageWindow(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}

MessageWindow::~MessageWindow() {
  HWND window = nullptr;
  {
    std::lock_guard lock(queue_->mutex);
    window = std::exchange(queue_->window, nullptr);
    queue_->tasks.clear();
  }
  if (window) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
  }
}

HWND MessageWindow::handle() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->window;
}

Status MessageWindow::post(std::function<void()> task) {
  std::lock_guard lock(queue_->mutex);
  if (!queue_->window) return fail(kUiThreadGone);
  queue_->tasks.push_back(std::move(task));
  // One wake-up message for however many tasks wait: the queue cannot fill the thread's
  // message queue (10,000 messages) however many tasks are posted.
  if (!queue_->wake_pending) {
    if (!::PostMessageW(queue_->window, kRunTasks, 0, 0)) {
      queue_->tasks.pop_back();
      return fail(kUiThreadGone + std::string(": ") + last_error_text());
    }
    queue_->wake_pending = true;
  }
  return Status::success();
}

void MessageWindow::set_on_arguments(ArgumentsHandler handler) {
  std::lock_guard lock(queue_->mutex);
  queue_->on_arguments = std::move(handler);
}

LRESULT CALLBACK MessageWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* queue = reinterpret_cast<Queue*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (queue && message == kRunTasks) {
    // Only the tasks posted so far: a task that posts again runs on a later turn.
    std::deque<std::function<void()>> due;
    {
      std::lock_guard lock(queue->mutex);
      due.swap(queue->tasks);
      queue->wake_pending = false;
    }
    for (auto& task : due) task();
    return 0;
  }
  if (queue && message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (!data) return FALSE;
    const std::string_view bytes(static_cast<const char*>(data->lpData), data->lpData ? data->cbData : 0);
    auto arguments = decode_launch_arguments(data->dwData, bytes);
    if (!arguments) {
      trace("a second launch's arguments were malformed and were dropped");
      return FALSE;
    }
    ArgumentsHandler handler;
    {
      std::lock_guard lock(queue->mutex);
      handler = queue->on_arguments;
    }
    // Answered after the sender is released: the handler may show the panel and the page.
    ::ReplyMessage(TRUE);
    if (handler) handler(*arguments);
    return TRUE;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace quorvel::platform::windows

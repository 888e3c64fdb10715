#pragma once
// The program's hidden message window (HWND_MESSAGE) on the UI thread: the tasks other
// threads post to the UI thread, run in the order posted, and a second launch's arguments
// arriving in WM_COPYDATA. A second launch finds it by its class name.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace quorvel::platform::windows {

class MessageWindow {
 public:
  using ArgumentsHandler = std::function<void(const std::vector<std::string>& arguments)>;

  // UI thread; `class_name` is what a second launch looks for.
  static Result<std::unique_ptr<MessageWindow>> create(const wchar_t* class_name);
  // Tasks still waiting are dropped.
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND handle() const;
  // Any thread. Fails once the window is gone.
  Status post(std::function<void()> task);
  // A launch's arguments, decoded; malformed ones are dropped.
  void set_on_arguments(ArgumentsHandler handler);

  struct Queue;

 private:
  explicit MessageWindow(std::shared_ptr<Queue> queue);
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  std::shared_ptr<Queue> queue_;
};

}  // namespace quorvel::platform::windows

/*
 * Decides which launch is the first in the session and lets a later one pass its arguments on.
 * claim_instance_lock comes first; on AlreadyRunning the launch can call hand_over_arguments,
 * which finds the other program's message window and waits for its answer.
 */
#include "platform/windows/host/single_instance.h"

#include <windows.h>

#include "platform/windows/host/launch_arguments.h"
#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {
namespace {

constexpr unsigned kLookEveryMs = 50;
constexpr UINT kSendTimeoutMs = 5000;

}  // namespace

Result<std::variant<InstanceLock, AlreadyRunning>> claim_instance_lock(const wchar_t* name) {
  // The mutex is never owned: the existence of its name is the lock. The system closes the handle
  // when the process ends, even by a crash, and that frees the name.
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
  // Read at once, because CreateMutexW returns a valid handle for an existing name too and only
  // the error tells the two apart.
  const DWORD error = ::GetLastError();
  if (!mutex) {
    // Another user's object of the same name in this session: no program of ours to join.
    if (error == ERROR_ACCESS_DENIED) return fail("another user's program holds the single-instance lock");
    return fail("cannot create the single-instance lock: " + error_text(error));
  }
  Handle held(mutex);
  if (error == ERROR_ALREADY_EXISTS) return std::variant<InstanceLock, AlreadyRunning>(AlreadyRunning{});
  return std::variant<InstanceLock, AlreadyRunning>(InstanceLock(std::move(held)));
}

Status hand_over_arguments(const wchar_t* window_class, const std::vector<std::string>& arguments, unsigned wait_ms) {
  const auto bytes = encode_launch_arguments(arguments);
  if (!bytes) return fail("the arguments are too long to hand to the running program");
  HWND window = nullptr;
  // Looks first and sleeps after, so a wait_ms of 0 still looks once; 10000 gives up to 201 looks
  // and 200 sleeps.
  for (unsigned waited = 0;; waited += kLookEveryMs) {
    window = ::FindWindowExW(HWND_MESSAGE, nullptr, window_class, nullptr);
    if (window || waited >= wait_ms) break;
    ::Sleep(kLookEveryMs);
  }
  if (!window) return fail("the running program does not answer");
  // The running program shows its panel; let it take the foreground this launch was given.
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process) ::AllowSetForegroundWindow(process);
  COPYDATASTRUCT data{};
  data.dwData = kLaunchArgumentsTag;
  data.cbData = static_cast<DWORD>(bytes->size());
  data.lpData = bytes->empty() ? nullptr : const_cast<char*>(bytes->data());
  DWORD_PTR answer = 0;
  // Sent and not posted, because the receiver may read the data only during the call. A hung
  // receiver ends the wait early.
  if (!::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             kSendTimeoutMs, &answer)) {
    return fail("the running program does not answer: " + last_error_text());
  }
  if (answer != TRUE) return fail("the running program refused the arguments");
  return Status::success();
}

}  // namespace quorvel::platform::windows

#pragma once
// Keyring calls run on a thread of their own, one at a time: a keyring waiting on an
// unlock prompt that nobody answers, or a keyring daemon that never answers at all, then
// holds that thread only. Whoever needs an answer waits for it a bounded time
// (KeyringAnswers), never the UI thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/posix/vault_blob.h"

namespace quorvel::platform::linux_desktop {

class KeyringThread {
 public:
  KeyringThread();
  // Joins the thread when it is idle; a call that never returns is left behind with it.
  ~KeyringThread();
  KeyringThread(const KeyringThread&) = delete;
  KeyringThread& operator=(const KeyringThread&) = delete;

  // Runs `call` after the calls posted before it. `call` must own what it uses: it may run
  // after whoever posted it has stopped waiting.
  void post(std::function<void()> call);

 private:
  struct Queue;  // shared with the thread, which may outlive this object
  std::shared_ptr<Queue> queue_;
};

// What the keyring said about one vault's key, as the keyring thread settles it.
struct KeyringAnswer {
  enum class Phase { Unasked, Asking, Kept, Empty, Failed };
  Phase phase = Phase::Unasked;
  posix::VaultKey key{};  // with Kept
  std::string error;      // with Failed: the keyring's own text
};

// The latest answer, shared between the keyring thread and the vault's callers. A wait for
// an answer lasts at most the patience; once one has run out, the keyring counts as locked
// and nobody waits for it again until it answers (the user unlocked it after all), and
// then its late answer is taken.
class KeyringAnswers {
 public:
  // Marks the first question asked; false when it was asked before.
  bool ask_first();
  // Marks a further question asked (a store); false while one is open.
  bool ask_again();
  // An answer ends the open question; a keyring that answers is waited for again.
  void settle(KeyringAnswer answer);
  // The answer, waiting at most `patience` for an open question unless an earlier wait
  // already ran out. `ran_out` tells whether this very wait ran out.
  KeyringAnswer await(std::chrono::milliseconds patience, bool& ran_out);

 private:
  std::mutex mutex_;
  std::condition_variable settled_;
  KeyringAnswer answer_;
  bool gave_up_ = false;
};

}  // namespace quorvel::platform::linux_desktop

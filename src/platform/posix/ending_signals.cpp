#include "platform/ending_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/posix.h"

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A run has its working copy and at most one temporary lastclok.fil.
constexpr int kCleanupSlots = 4;
constexpr size_t kCleanupNameBytes = 64;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the handler reads these without locks");

// A slot's name is written before it is marked in use and read only while
// marked, so the handler never sees half a name.
char cleanupNames[kCleanupSlots][kCleanupNameBytes];
std::atomic<bool> cleanupInUse[kCleanupSlots];
std::atomic<pid_t> childProgram{0};

// The mask the program was started with, given back at its end: what its
// caller chose to block stays blocked.
sigset_t startingMask;

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kEndingSignals) sigaddset(&set, number);
  return set;
}

void StopChildProgram() {
  pid_t child = childProgram.load();
  if (child <= 0) return;
  // Killed for good: its copy is about to be removed anyway.
  kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Only async-signal-safe calls. The signal is blocked while this runs, so
// the raise takes effect on return, with the default action restored.
void OnEndingSignal(int number) {
  StopChildProgram();
  for (int slot = 0; slot < kCleanupSlots; ++slot)
    if (cleanupInUse[slot].load(std::memory_order_acquire)) unlink(cleanupNames[slot]);
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigaction(number, &standard, nullptr);
  raise(number);
}

}  // namespace

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

void CatchEndingSignals() {
  pthread_sigmask(SIG_SETMASK, nullptr, &startingMask);
  struct sigaction catching = {};
  catching.sa_handler = OnEndingSignal;
  catching.sa_mask = EndingSignalSet();  // one handler at a time
  for (int number : kEndingSignals) {
    struct sigaction current;
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    sigaction(number, &catching, nullptr);
  }
}

int RemoveOnEndingSignal(const std::string& name) {
  if (name.empty() || name.size() >= kCleanupNameBytes) return -1;
  for (int slot = 0; slot < kCleanupSlots; ++slot) {
    if (cleanupInUse[slot].load()) continue;
    std::memcpy(cleanupNames[slot], name.c_str(), name.size() + 1);
    cleanupInUse[slot].store(true, std::memory_order_release);
    return slot;
  }
  return -1;
}

void ForgetOnEndingSignal(int slot) {
  if (slot >= 0 && slot < kCleanupSlots) cleanupInUse[slot].store(false);
}

void NoteChildProgram(pid_t child) { childProgram.store(child); }

sigset_t HoldEndingSignalMask() {
  sigset_t set = EndingSignalSet(), previous;
  pthread_sigmask(SIG_BLOCK, &set, &previous);
  return previous;
}

void RestoreWholeSignalMask(const sigset_t& previous) { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

// Only the three are held and given back: what else was held stays as it is.
SignalHold HoldEndingSignals() {
  sigset_t previous = HoldEndingSignalMask();
  SignalHold hold;
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    if (sigismember(&previous, kEndingSignals[i]) == 1) hold.heldBefore |= 1u << i;
  return hold;
}

void RestoreSignalMask(const SignalHold& previous) {
  sigset_t release;
  sigemptyset(&release);
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    if ((previous.heldBefore & (1u << i)) == 0) sigaddset(&release, kEndingSignals[i]);
  pthread_sigmask(SIG_UNBLOCK, &release, nullptr);
}

void FlushAndReleaseEndingSignals() {
  HoldEndingSignalMask();
  std::fflush(nullptr);
  RestoreWholeSignalMask(startingMask);
}

struct HelperThread {
  pthread_t thread;
  void (*body)(void*);
  void* state;
};

namespace {

void* RunHelper(void* helper) {
  HelperThread& h = *static_cast<HelperThread*>(helper);
  h.body(h.state);
  return nullptr;
}

}  // namespace

HelperThread* StartHelperThread(void (*body)(void*), void* state, const char* name) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return nullptr;
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  HelperThread* helper = new HelperThread{pthread_t(), body, state};
  sigset_t previous = HoldEndingSignalMask();
  bool started = pthread_create(&helper->thread, &attributes, RunHelper, helper) == 0;
  RestoreWholeSignalMask(previous);
  pthread_attr_destroy(&attributes);
  if (!started) {
    delete helper;
    return nullptr;
  }
  pthread_setname_np(helper->thread, name);
  return helper;
}

void JoinHelperThread(HelperThread* helper) {
  pthread_join(helper->thread, nullptr);
  delete helper;
}

}  // namespace platform

/*
 * Keeps the state of a Ctrl-C in lock-free atomics shared by the signal handler and the running
 * command. TakeInterruptSignal sets Requested, the one check that acts on it moves it to
 * Delivered, and ClearInterrupt returns it to None. A signal taken after delivery makes it
 * Requested again.
 */
#include "base/Interrupt.h"

#include <time.h>

#include <atomic>

#include "base/CommandAbort.h"

namespace {

// No interruption, one asked for by the signal, one a check has thrown for.
enum EInterrupt { None, Requested, Delivered };

std::atomic<bool> fInterruptionEnabled{false};
std::atomic<bool> fReadingLine{false};
std::atomic<int> InterruptState{None};
// When the last SIGINT came, in nanoseconds of the monotonic clock; 0 for
// never.
std::atomic<long long> LastSignalTime{0};

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<long long>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

const long long SecondInNanoseconds = 1000000000LL;

long long MonotonicNanoseconds() {
  struct timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return (long long)now.tv_sec * SecondInNanoseconds + now.tv_nsec;
}

}  // namespace

void EnableInterruption(bool fEnabled) { fInterruptionEnabled = fEnabled; }

bool TakeInterruptSignal() {
  if (!fInterruptionEnabled.load()) return false;
  const long long now = MonotonicNanoseconds();
  // The time is stored before the test, so a signal is measured against the last one that came
  // while interruption was enabled, even if that one was refused.
  const long long last = LastSignalTime.exchange(now);
  if (last != 0 && now - last < SecondInNanoseconds) return false;
  InterruptState.store(Requested);
  return true;
}

void SetReadingLine(bool fReading) { fReadingLine = fReading; }

bool ReadingLine() { return fReadingLine.load(); }

bool InterruptPending() {
  return InterruptState.load(std::memory_order_relaxed) != None;
}

bool DeliverInterrupt() {
  // The compare-exchange lets only one thread act on a request; the others get false and go on.
  int expected = Requested;
  return InterruptState.compare_exchange_strong(expected, Delivered);
}

void CheckInterrupt() {
  if (InterruptState.load(std::memory_order_relaxed) != Requested) return;
  if (DeliverInterrupt()) throw CCommandAbort("interrupted");
}

void ClearInterrupt() { InterruptState.store(None); }

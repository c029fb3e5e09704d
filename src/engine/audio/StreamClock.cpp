/*
 * Takes the steady clock's count since its epoch as the time; one flag under a mutex, once set,
 * ends every current and later wait.
 */
#include "StreamClock.h"

std::chrono::nanoseconds SteadyStreamClock::now() const { return std::chrono::steady_clock::now().time_since_epoch(); }

bool SteadyStreamClock::sleepUntil(std::chrono::nanoseconds deadline) {
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, std::chrono::steady_clock::time_point(deadline), [this] { return interrupted_; });
  return !interrupted_;
}

void SteadyStreamClock::interrupt() {
  std::lock_guard lock(mutex_);
  interrupted_ = true;
  wake_.notify_all();
}

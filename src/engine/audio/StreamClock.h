// The time a stream's decoder goes by when it waits: for the network's
// pieces to gather, for the buffer to drain, for the first second of
// output to pass. The library uses the steady clock, whose waits an abort
// cuts short; a test may drive the decoder in a virtual time of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class StreamClock {
 public:
  virtual ~StreamClock() = default;
  // Any thread may ask (the audio callback does).
  virtual std::chrono::nanoseconds now() const = 0;
  // Waits until deadline; false once interrupt() was called, at once if it
  // was called before.
  virtual bool sleepUntil(std::chrono::nanoseconds deadline) = 0;
  bool sleepFor(std::chrono::nanoseconds duration) { return sleepUntil(now() + duration); }
  // Ends every wait, now and later; any thread may call it.
  virtual void interrupt() = 0;
};

class SteadyStreamClock : public StreamClock {
 public:
  std::chrono::nanoseconds now() const override;
  bool sleepUntil(std::chrono::nanoseconds deadline) override;
  void interrupt() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool interrupted_ = false;
};

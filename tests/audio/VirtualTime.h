// A stream's decoder in virtual time, on the test's thread: a clock whose
// waits run what is due meanwhile (the output's callbacks), and a station
// that releases its bytes at a set pace.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "StreamClock.h"
#include "StreamSource.h"

using std::chrono::nanoseconds;

class VirtualClock : public StreamClock {
 public:
  // Time stops at end: every wait that reaches it returns false, so that
  // the decoder ends there.
  explicit VirtualClock(nanoseconds end) : end_(end) {}

  nanoseconds now() const override { return now_; }
  bool sleepUntil(nanoseconds deadline) override;
  void interrupt() override { interrupted_ = true; }

  // Runs action when the clock passes when (in the order of their times).
  void at(nanoseconds when, std::function<void()> action);

 private:
  struct Event {
    nanoseconds when;
    uint64_t order;
    std::function<void()> action;
    bool operator>(const Event& other) const { return when != other.when ? when > other.when : order > other.order; }
  };
  nanoseconds now_{0};
  nanoseconds end_;
  bool interrupted_ = false;
  uint64_t scheduled_ = 0;
  std::priority_queue<Event, std::vector<Event>, std::greater<>> events_;
};

// A station's server: a burst of bytes at once, then packets at a steady
// pace; the bytes repeat when the station loops them. A stall holds the
// reader (the decoder's thread) once, as a busy machine may.
class SimulatedStation : public StreamSource {
 public:
  struct Pace {
    double bytesPerSecond;
    uint64_t burst = 0;
    bool loop = false;
    nanoseconds stallAt{-1};
    nanoseconds stallFor{0};
  };
  SimulatedStation(StreamClock& clock, std::string bytes, Pace pace);

  bool waitForBody() override { return true; }
  size_t read(uint8_t* buffer, size_t size) override;
  bool buffered() const override { return position_ < released(clock_.now()); }
  void abort() override { aborted_ = true; }
  int error() const override { return 0; }
  Tags tags() const override { return {}; }

 private:
  static constexpr uint64_t kPacket = 1460;  // the payload of one TCP segment
  uint64_t released(nanoseconds at) const;

  StreamClock& clock_;
  std::string bytes_;
  Pace pace_;
  uint64_t position_ = 0;
  bool stalled_ = false;
  bool aborted_ = false;
};

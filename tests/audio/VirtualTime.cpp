/*
 * Drives a decoder in simulated time. The clock's waits run scheduled events in time order, then
 * jump to the deadline. The station hands out only the bytes its pace has released by the clock's
 * now, and sleeps on that clock for the next packet, so its reads advance time.
 */
#include "VirtualTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool VirtualClock::sleepUntil(nanoseconds deadline) {
  const nanoseconds until = std::min(deadline, end_);
  // Events due at the same time run in scheduling order, and an event scheduled during the wait
  // still runs here if it is due by until.
  while (!interrupted_ && !events_.empty() && events_.top().when <= until) {
    Event event = events_.top();
    events_.pop();
    now_ = std::max(now_, event.when);
    event.action();
  }
  now_ = std::max(now_, until);
  // Returns false once interrupted, or when the deadline reaches end_.
  return !interrupted_ && deadline < end_;
}

void VirtualClock::at(nanoseconds when, std::function<void()> action) {
  events_.push({when, scheduled_++, std::move(action)});
}

SimulatedStation::SimulatedStation(StreamClock& clock, std::string bytes, Pace pace)
    : clock_(clock), bytes_(std::move(bytes)), pace_(pace) {}

uint64_t SimulatedStation::released(nanoseconds at) const {
  // Counts paced bytes in whole packets: after 1 s at 3000 bytes per second, two packets give 2920
  // bytes.
  const double paced = std::floor(double(at.count()) * 1e-9 * pace_.bytesPerSecond / kPacket) * kPacket;
  const uint64_t total = pace_.burst + uint64_t(paced);
  return pace_.loop ? total : std::min<uint64_t>(total, bytes_.size());
}

size_t SimulatedStation::read(uint8_t* buffer, size_t size) {
  if (!stalled_ && pace_.stallAt.count() >= 0 && clock_.now() >= pace_.stallAt) {
    stalled_ = true;
    if (!clock_.sleepFor(pace_.stallFor)) return 0;
  }
  while (!aborted_ && position_ >= released(clock_.now())) {
    if (!pace_.loop && position_ >= bytes_.size()) return 0;
    // The next packet after what was read.
    const double packets = std::floor(double(position_ - std::min(position_, pace_.burst)) / kPacket) + 1;
    const auto next = nanoseconds(int64_t(std::ceil(packets * kPacket / pace_.bytesPerSecond * 1e9)));
    // The nanosecond floor ensures each pass advances the clock.
    if (!clock_.sleepUntil(std::max(next, clock_.now() + nanoseconds(1)))) return 0;
  }
  if (aborted_) return 0;
  const size_t n = size_t(std::min<uint64_t>(size, released(clock_.now()) - position_));
  for (size_t done = 0; done < n;) {
    // A looping station wraps around bytes_ through the modulo.
    const size_t offset = size_t(position_ % bytes_.size());
    const size_t piece = std::min(n - done, bytes_.size() - offset);
    std::memcpy(buffer + done, bytes_.data() + offset, piece);
    done += piece;
    position_ += piece;
  }
  return n;
}

// Limits automatic CTCP replies: at most MaxReplies within any Window, so a
// flood of requests cannot make the server drop us for excess flood.
#pragma once

#include <QtGlobal>
#include <deque>

class CtcpFloodGuard {
 public:
  static constexpr int MaxReplies = 3;
  static constexpr qint64 WindowMs = 10000;

  // Whether a reply may go out at nowMs (a monotonic clock); counts it if so.
  bool allow(qint64 nowMs) {
    while (!sent_.empty() && nowMs - sent_.front() >= WindowMs) sent_.pop_front();
    if (sent_.size() >= MaxReplies) return false;
    sent_.push_back(nowMs);
    return true;
  }

 private:
  std::deque<qint64> sent_;
};

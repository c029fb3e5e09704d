#pragma once

class QTimer;

// Keeps a timer stopped while its handler runs and starts it again however
// the handler ends.
class TimerHold {
 public:
  explicit TimerHold(QTimer* timer);
  ~TimerHold();
  TimerHold(const TimerHold&) = delete;
  TimerHold& operator=(const TimerHold&) = delete;

 private:
  QTimer* timer_;
};

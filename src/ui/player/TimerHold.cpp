/*
 * Stops a timer for its own lifetime and restarts it afterwards; a null timer is ignored.
 */
#include "TimerHold.h"

#include <QTimer>

TimerHold::TimerHold(QTimer* timer) : timer_(timer) {
  if (timer_) timer_->stop();
}

TimerHold::~TimerHold() {
  if (timer_) timer_->start();
}

/*
 * Polls condition, letting the event loop wait up to 20 ms for events between checks, until it
 * holds or deadlineMs passes.
 */
#include "Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace ircpeer {

bool WaitUntil(const std::function<bool()>& condition, int deadlineMs) {
  QDeadlineTimer deadline(deadlineMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

}  // namespace ircpeer

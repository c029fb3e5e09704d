#include "StreamReconnector.h"

namespace {

constexpr std::chrono::seconds kPauses[] = {std::chrono::seconds(1),  std::chrono::seconds(2),
                                            std::chrono::seconds(4),  std::chrono::seconds(8),
                                            std::chrono::seconds(16), std::chrono::seconds(30)};
// A stream that played this long before it ended was a good connection:
// the pauses start short again. One that ends sooner keeps them growing,
// so a server that takes the connection and drops it is not hammered.
constexpr std::chrono::seconds kPlayedWell(30);

}  // namespace

std::chrono::seconds ReconnectSchedule::next() {
  constexpr int last = int(std::size(kPauses)) - 1;
  return kPauses[std::min(attempts_++, last)];
}

StreamReconnector::StreamReconnector(QObject* parent) : QObject(parent) {
  pause_.setSingleShot(true);
  connect(&pause_, &QTimer::timeout, this, [this] { attempt_.start(url_); });
  connect(&attempt_, &StreamOpenTask::finished, this, &StreamReconnector::attemptDone);
}

void StreamReconnector::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled && trying_) {
    attempt_.cancel();
    trying_ = false;
    pause_.stop();
  }
}

void StreamReconnector::watch(const QByteArray& url) {
  cancel();
  url_ = url;
  watching_ = true;
  schedule_.restart();
  playing_.start();
}

void StreamReconnector::streamEnded() {
  if (!enabled_ || !watching_ || trying_) return;
  trying_ = true;
  if (playing_.elapsed() >= std::chrono::milliseconds(kPlayedWell).count()) schedule_.restart();
  pause_.start(schedule_.next());
}

void StreamReconnector::cancel() {
  attempt_.cancel();
  watching_ = false;
  trying_ = false;
  pause_.stop();
}

void StreamReconnector::attemptDone(const OpenedStream& result) {
  if (!result.handle) {
    pause_.start(schedule_.next());
    return;
  }
  trying_ = false;
  playing_.start();
  emit reconnected(result.handle);
}

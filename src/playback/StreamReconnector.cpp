/*
 * Reconnects a stream that ended. streamEnded waits a growing pause, then attempt opens the
 * address on a worker thread through OpenStream. A failed open waits the next pause and tries
 * again; a successful one emits reconnected with the handle. A generation number, raised by
 * cancel, watch and disabling, marks results that arrive too late, and their handles are freed.
 */
#include "StreamReconnector.h"

#include <QtConcurrent>

namespace {

constexpr std::chrono::seconds kPauses[] = {std::chrono::seconds(1), std::chrono::seconds(2),
                                            std::chrono::seconds(4), std::chrono::seconds(8),
                                            std::chrono::seconds(16), std::chrono::seconds(30)};
// A stream that played this long before it ended was a good connection:
// the pauses start short again. One that ends sooner keeps them growing,
// so a server that takes the connection and drops it is not hammered.
constexpr std::chrono::seconds kPlayedWell(30);

}  // namespace

std::chrono::seconds ReconnectSchedule::next() {
  constexpr int last = int(std::size(kPauses)) - 1;
  // The index stops at the last entry, so the pauses run 1, 2, 4, 8 and 16 seconds, and then every
  // further call returns 30 seconds.
  return kPauses[std::min(attempts_++, last)];
}

StreamReconnector::StreamReconnector(QObject* parent) : QObject(parent) {
  pause_.setSingleShot(true);
  connect(&pause_, &QTimer::timeout, this, &StreamReconnector::attempt);
}

StreamReconnector::~StreamReconnector() {
  cancel();
  // Opens still running on worker threads are waited for, so none finishes after the object is
  // gone. A handle such an open produced is freed, since nobody takes it.
  for (QFutureWatcher<OpenedStream>* watcher : std::as_const(underWay_)) {
    watcher->waitForFinished();
    if (const AudioHandle handle = watcher->result().handle) StreamFree(handle);
  }
}

void StreamReconnector::setEnabled(bool enabled) {
  enabled_ = enabled;
  // Raising the generation makes a running attempt's result count as late, so it is freed instead
  // of emitted.
  if (!enabled && trying_) {
    ++generation_;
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
  // A stream that played at least kPlayedWell before ending starts again from the shortest pause.
  if (playing_.elapsed() >= std::chrono::milliseconds(kPlayedWell).count()) schedule_.restart();
  pause_.start(schedule_.next());
}

void StreamReconnector::cancel() {
  ++generation_;
  watching_ = false;
  trying_ = false;
  pause_.stop();
}

void StreamReconnector::attempt() {
  auto* watcher = new QFutureWatcher<OpenedStream>(this);
  underWay_.append(watcher);
  // The generation is captured when the attempt starts, and attemptDone compares it with the
  // current one.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation = generation_] {
    underWay_.removeOne(watcher);
    watcher->deleteLater();
    attemptDone(watcher->result(), generation);
  });
  watcher->setFuture(QtConcurrent::run(OpenStream, url_));
}

void StreamReconnector::attemptDone(const OpenedStream& result, quint64 generation) {
  if (generation != generation_) {
    if (result.handle) StreamFree(result.handle);
    return;
  }
  if (!result.handle) {
    // The pause and retry follow each other until an open succeeds or the reconnector is cancelled
    // or disabled.
    pause_.start(schedule_.next());
    return;
  }
  trying_ = false;
  playing_.start();
  emit reconnected(result.handle);
}

/*
 * Runs openStream on the thread pool, with one watcher and one cancel flag shared with the worker
 * for each open. cancel() only sets the flag and forgets the open; its watcher stays in underWay_
 * until the worker ends, so ended() frees what a given-up open returns and emits finished only for
 * the current one.
 */
#include "StreamOpenTask.h"

#include <QtConcurrent>

StreamOpenTask::StreamOpenTask(QObject* parent) : QObject(parent) {}

StreamOpenTask::~StreamOpenTask() {
  cancel();
  for (Watcher* watcher : std::as_const(underWay_)) {
    watcher->waitForFinished();
    if (const AudioHandle handle = watcher->result().handle) streamFree(handle);
  }
}

void StreamOpenTask::start(const QByteArray& url) {
  cancel();
  auto* watcher = new Watcher(this);
  current_ = watcher;
  currentCancelled_ = std::make_shared<std::atomic<bool>>(false);
  underWay_.append(watcher);
  // Connected before setFuture, so that even an open that ends at once is reported.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { ended(watcher); });
  watcher->setFuture(QtConcurrent::run(
      [url, cancelled = currentCancelled_, deadline = std::chrono::steady_clock::now() + kOpenDeadline] {
        return openStream(url, *cancelled, deadline);
      }));
}

void StreamOpenTask::cancel() {
  if (!current_) return;
  *currentCancelled_ = true;
  current_ = nullptr;
  currentCancelled_.reset();
}

void StreamOpenTask::ended(Watcher* watcher) {
  underWay_.removeOne(watcher);
  watcher->deleteLater();
  const OpenedStream result = watcher->result();
  if (watcher != current_) {
    if (result.handle) streamFree(result.handle);
    return;
  }
  current_ = nullptr;
  currentCancelled_.reset();
  emit finished(result);
}

// Opening a stream on a worker thread, so that the window stays responsive
// however long a server keeps the player waiting. An open may be given up
// at any time: it then ends within a fraction of a second and whatever it
// opened is released.
#pragma once

#include "StreamOpener.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>

#include <memory>

class StreamOpenTask : public QObject {
  Q_OBJECT

 public:
  explicit StreamOpenTask(QObject* parent = nullptr);
  // Gives up the open under way and waits for its worker.
  ~StreamOpenTask() override;

  // Opens url; an open under way is given up first.
  void start(const QByteArray& url);
  // Gives up the open under way: no finished() for it.
  void cancel();
  // Between start() and finished() or cancel().
  bool running() const { return current_ != nullptr; }

 signals:
  // The open that was started ended; the receiver owns result.handle.
  void finished(const OpenedStream& result);

 private:
  using Watcher = QFutureWatcher<OpenedStream>;
  void ended(Watcher* watcher);

  Watcher* current_ = nullptr;
  std::shared_ptr<std::atomic<bool>> currentCancelled_;
  QList<Watcher*> underWay_;  // the current open and given-up ones still ending
};

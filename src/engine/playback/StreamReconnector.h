// Reconnecting after a dropped stream: when the stream that plays ends
// without the user stopping it (the server restarted, the network changed,
// the machine woke up), it is opened again after a growing pause until it
// plays. Each attempt runs on a worker thread, so that the window stays
// responsive however long a connect waits.
#pragma once

#include "StreamOpenTask.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

// The pauses before the attempts: 1, 2, 4, 8, 16, 30 seconds, then every
// 30 seconds.
class ReconnectSchedule {
 public:
  std::chrono::seconds next();
  void restart() { attempts_ = 0; }

 private:
  int attempts_ = 0;
};

class StreamReconnector : public QObject {
  Q_OBJECT

 public:
  explicit StreamReconnector(QObject* parent = nullptr);

  // Off: no attempts, and any under way is given up.
  void setEnabled(bool enabled);
  // The stream of url plays from now on; its end is to be answered.
  void watch(const QByteArray& url);
  // Nothing plays any more: starts the attempts when a watched stream
  // ended, else does nothing.
  void streamEnded();
  // The user stopped or started something else: no further attempts; an
  // attempt under way is given up and what it opens is released.
  void cancel();
  // Between a watched stream's end and the next stream.
  bool trying() const { return trying_; }

 signals:
  // A stream of the watched address plays again; the receiver owns it.
  void reconnected(AudioHandle handle);

 private:
  void attemptDone(const OpenedStream& result);

  ReconnectSchedule schedule_;
  QTimer pause_;
  StreamOpenTask attempt_;
  QByteArray url_;
  QElapsedTimer playing_;  // since the watched stream began to play
  bool enabled_ = true;
  bool watching_ = false;
  bool trying_ = false;
};

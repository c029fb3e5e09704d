// SIGTERM and SIGINT reach the event loop as a Qt signal, so that they end
// the player the same way as "Beenden".
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

class ExitSignals : public QObject {
  Q_OBJECT

 public:
  explicit ExitSignals(QObject* parent = nullptr);
  ~ExitSignals() override;

 signals:
  void received();

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

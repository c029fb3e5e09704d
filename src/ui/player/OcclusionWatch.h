// Tells whether a shown top-level window can be seen at all: on X11 the
// server reports when other windows cover it completely or when it lies off
// every screen, so that its animations can rest as while it is hidden.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

class OcclusionWatch : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  explicit OcclusionWatch(QWidget* window);
  ~OcclusionWatch() override;

  // Asks the X server for the window's visibility changes; called whenever
  // the window is shown (its native window may be new). Elsewhere a no-op.
  void watch();
  bool occluded() const { return occluded_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  void occludedChanged(bool occluded);

 private:
  QWidget* window_;
  bool occluded_ = false;
};

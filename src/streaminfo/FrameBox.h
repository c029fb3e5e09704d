// A paint box of the main window (p_info, p_spec): it shows the last frame
// that its timer composed, pixel for pixel (whole device pixels on a HiDPI
// screen, never smoothed). Without a frame it is transparent and the skin
// shows through.
#pragma once

#include <QImage>
#include <QWidget>

class FrameBox : public QWidget {
  Q_OBJECT

 public:
  explicit FrameBox(QWidget* parent = nullptr);

  void setFrame(QImage frame);
  // The frame to draw into, sized to the box (black when it was made anew).
  QImage& frame();
  bool hasFrame() const { return !frame_.isNull(); }
  // Drops the frame, so the skin shows until the next one.
  void wipe();

 signals:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QImage frame_;
};

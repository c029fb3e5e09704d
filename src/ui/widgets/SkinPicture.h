// SkinPicture: the skin picture filling the main window. It draws the picture
// pixel for pixel (on a HiDPI screen each pixel becomes a block of whole
// device pixels, never smoothed) and moves its window when it is dragged,
// snapping the window's edges to the work area of the screen under the
// pointer. Controls lying over it take their own clicks and never start a
// move.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class SkinPicture : public QWidget {
  Q_OBJECT

 public:
  explicit SkinPicture(QWidget* parent = nullptr);

  void setPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }
  // Draws the piece of the picture under `area` (in this widget's
  // coordinates) at the painter's origin: what a control over the picture
  // shows where it has nothing of its own to draw.
  void drawPiece(QPainter& painter, const QRect& area) const;
  bool dragging() const { return dragging_; }

  // The picture the window shows before any skin folder was read.
  static QImage designPicture();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
  QPixmap shown_;  // the picture in the screen's format, drawn without conversion
  bool dragging_ = false;
  QPoint pressPointer_;  // global position of the press
  QPoint pressWindow_;   // the window's position at the press
};

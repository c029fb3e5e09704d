/*
 * Holds one image and paints it unscaled at the top-left, or paints nothing while there is none;
 * frame() hands the image out for drawing in place, and a double click is passed on as a signal.
 */
#include "FrameBox.h"

#include <QMouseEvent>
#include <QPainter>

FrameBox::FrameBox(QWidget* parent) : QWidget(parent) {}

void FrameBox::setFrame(QImage frame) {
  frame_ = std::move(frame);
  update();
}

QImage& FrameBox::frame() {
  // A size change drops the old picture; nothing here schedules a repaint.
  if (frame_.size() != size()) {
    frame_ = QImage(size(), QImage::Format_RGB32);
    frame_.fill(Qt::black);
  }
  return frame_;
}

void FrameBox::wipe() {
  frame_ = QImage();
  update();
}

void FrameBox::paintEvent(QPaintEvent*) {
  if (frame_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPoint(0, 0), frame_);
}

void FrameBox::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  emit doubleClicked();
}

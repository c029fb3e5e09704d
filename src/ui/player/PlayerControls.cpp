#include "PlayerControls.h"

#include "ColorNumber.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent*) {
  if (!onPaint) return;
  QPainter painter(this);
  onPaint(painter);
}

void PaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!onDblClick) return QWidget::mouseDoubleClickEvent(event);
  event->accept();
  onDblClick();
}

VolumeBar::VolumeBar(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);  // moves without a pressed button count too
}

void VolumeBar::setPosition(int value) {
  const int clamped = std::clamp(value, 0, 100);
  if (clamped == position_) return;
  position_ = clamped;
  update();
}

void VolumeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int filled = (width() - 2) * position_ / 100;
  if (filled > 0) {
    QLinearGradient gradient(1, 0, 1 + filled, 0);
    gradient.setColorAt(0, colorFromNumber(129642));
    gradient.setColorAt(1, colorFromNumber(34280));
    painter.fillRect(QRect(1, 1, filled, height() - 2), gradient);
  }
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(8);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, QString::number(position_) + QLatin1Char('%'));
}

void VolumeBar::mousePressEvent(QMouseEvent* event) {
  if (onMouseDown) onMouseDown(event->button(), event->position().toPoint().x(), event->position().toPoint().y());
}

void VolumeBar::mouseMoveEvent(QMouseEvent* event) {
  if (onMouseMove) onMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void VolumeBar::mouseReleaseEvent(QMouseEvent* event) {
  if (onMouseUp) onMouseUp(event->button());
}

void VolumeBar::wheelEvent(QWheelEvent* event) {
  if (!onMouseWheel) return QWidget::wheelEvent(event);
  event->accept();
  onMouseWheel(event->angleDelta().y());
}

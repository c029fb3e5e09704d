#include "PlayerControls.h"

#include "ColorNumber.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(painter);
}

void PaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!OnDblClick) return QWidget::mouseDoubleClickEvent(event);
  event->accept();
  OnDblClick();
}

VolumeBar::VolumeBar(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);  // moves without a pressed button count too
}

void VolumeBar::SetPosition(int value) {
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
    gradient.setColorAt(0, ColorFromNumber(129642));
    gradient.setColorAt(1, ColorFromNumber(34280));
    painter.fillRect(QRect(1, 1, filled, height() - 2), gradient);
  }
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(8);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, QString::number(position_) + QLatin1Char('%'));
}

void VolumeBar::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event->button(), event->position().toPoint().x(), event->position().toPoint().y());
}

void VolumeBar::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void VolumeBar::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event->button());
}

void VolumeBar::wheelEvent(QWheelEvent* event) {
  if (!OnMouseWheel) return QWidget::wheelEvent(event);
  event->accept();
  OnMouseWheel(event->angleDelta().y());
}

/*
 * A transparent button that paints only when hovered and enabled: a thin white frame, fainter
 * while pressed.
 */
#include "FlatButton.h"

#include <QPainter>

FlatButton::FlatButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void FlatButton::paintEvent(QPaintEvent*) {
  if (!hovered_ || !isEnabled()) return;
  QPainter painter(this);
  painter.setPen(QColor(255, 255, 255, isDown() ? 90 : 150));
  // Shrunk by one so the right and bottom lines fall inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FlatButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

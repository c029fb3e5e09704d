/*
 * Shows a skin image on an opaque widget and lets the user drag the whole top-level window by it.
 * A press records the pointer and window positions. Each move shifts the window by how far the
 * pointer has gone, adjusted by snapToWorkArea for the pointer's screen. A release with no buttons
 * held ends the drag.
 */
#include "SkinPicture.h"

#include "WindowShape.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

// Qt does not erase the background of this widget, so paintEvent must cover every dirty pixel
// itself.
SkinPicture::SkinPicture(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void SkinPicture::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

QImage SkinPicture::designPicture() {
  Q_INIT_RESOURCE(design);
  return QImage(QStringLiteral(":/skin/design.bmp"));
}

void SkinPicture::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect dirty = event->rect();
  // Black first, so parts of the dirty rect outside the picture do not keep old pixels.
  painter.fillRect(dirty, Qt::black);
  painter.drawImage(dirty, picture_, dirty);
}

void SkinPicture::mousePressEvent(QMouseEvent* event) {
  dragging_ = true;
  pressPointer_ = event->globalPosition().toPoint();
  pressWindow_ = window()->pos();
  event->accept();
}

void SkinPicture::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPoint pointer = event->globalPosition().toPoint();
  QWidget* top = window();
  // Pressed at (300, 200) with the window at (100, 50), a pointer now at (310, 190) proposes a
  // window at (110, 40).
  QRect proposed(pressWindow_ + (pointer - pressPointer_), top->frameGeometry().size());
  if (const QScreen* screen = QGuiApplication::screenAt(pointer))
    proposed.moveTopLeft(snapToWorkArea(proposed, screen->availableGeometry()));
  top->move(proposed.topLeft());
  event->accept();
}

void SkinPicture::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing one of several held buttons keeps the drag going.
  if (event->buttons() == Qt::NoButton) dragging_ = false;
  event->accept();
}

/*
 * Shows a skin image at its natural size and paints black wherever the widget extends past it.
 * Dragging it moves the whole top-level window, snapping the proposed position to the work area of
 * the screen under the pointer.
 */
#include "SkinPicture.h"

#include "WindowShape.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

SkinPicture::SkinPicture(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void SkinPicture::setPicture(const QImage& picture) {
  picture_ = picture;
  shown_ = QPixmap::fromImage(picture);
  update();
}

void SkinPicture::drawPiece(QPainter& painter, const QRect& area) const {
  painter.fillRect(QRect(QPoint(0, 0), area.size()), Qt::black);
  painter.drawPixmap(QPoint(0, 0), shown_, area);
}

QImage SkinPicture::designPicture() {
  Q_INIT_RESOURCE(design);
  return QImage(QStringLiteral(":/skin/design.bmp"));
}

void SkinPicture::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Only the exposed parts outside the pixmap are filled black; the widget is marked opaque, so
  // every exposed pixel must be painted here.
  const QRegion beyond = QRegion(event->rect()) - QRegion(shown_.rect());
  for (const QRect& r : beyond) painter.fillRect(r, Qt::black);
  painter.drawPixmap(event->rect().topLeft(), shown_, event->rect());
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
  // The window keeps its offset from the pointer: pressed with the window at (100,100) and the
  // pointer at (150,120), a pointer at (170,130) proposes (120,110).
  QRect proposed(pressWindow_ + (pointer - pressPointer_), top->frameGeometry().size());
  if (const QScreen* screen = QGuiApplication::screenAt(pointer))
    proposed.moveTopLeft(snapToWorkArea(proposed, screen->availableGeometry()));
  top->move(proposed.topLeft());
  event->accept();
}

void SkinPicture::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging ends only once no button is held any more.
  if (event->buttons() == Qt::NoButton) dragging_ = false;
  event->accept();
}

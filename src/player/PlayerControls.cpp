/*
 * Paints and passes on the input of the skinned window's small controls. Flat buttons draw only a
 * hover frame, and paint boxes hand painting and double clicks to their owner's functions. The
 * volume bar draws its fill and percentage and forwards mouse events to its handlers. The banner
 * menu paints its side bar over the normal menu.
 */
#include "PlayerControls.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

QColor ColorFromNumber(int number) {
  // Red comes from the lowest byte, green from the next and blue from the third; any higher byte
  // is ignored. For example, 0x0000FF gives pure red.
  return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

TFlatButton::TFlatButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void TFlatButton::paintEvent(QPaintEvent*) {
  // Nothing is drawn unless the pointer is over an enabled button, so the skin below shows
  // through. While the button is pressed, the frame is fainter (alpha 90 instead of 150).
  if (!hovered_ || !isEnabled()) return;
  QPainter painter(this);
  painter.setPen(QColor(255, 255, 255, isDown() ? 90 : 150));
  // Shrinking the rectangle by one pixel keeps the frame's right and bottom edges inside the
  // widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFlatButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TFlatButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {}

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(painter);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // Without a handler, the base class treats the double click as usual.
  if (!OnDblClick) return QWidget::mouseDoubleClickEvent(event);
  event->accept();
  OnDblClick();
}

TVolumeBar::TVolumeBar(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);  // moves without a pressed button count too
}

void TVolumeBar::SetPosition(int value) {
  const int clamped = std::clamp(value, 0, 100);
  // A value equal after clamping causes no repaint.
  if (clamped == position_) return;
  position_ = clamped;
  update();
}

void TVolumeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The fill spans the inside between one-pixel borders and is rounded down by integer division.
  // For example, width 102 at position 50 fills 50 pixels, and width 50 at position 1 fills 0, so
  // no gradient is drawn.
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

void TVolumeBar::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event->button(), event->position().toPoint().x(), event->position().toPoint().y());
}

void TVolumeBar::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void TVolumeBar::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event->button());
}

TBannerMenu::TBannerMenu(QWidget* parent) : QMenu(parent) {
  // The 15-pixel left margin keeps the menu items clear of the banner bar that paintEvent draws.
  setContentsMargins(15, 0, 0, 0);
}

void TBannerMenu::SetBannerText(const QString& text) {
  banner_ = text;
  update();
}

void TBannerMenu::paintEvent(QPaintEvent* event) {
  // The bar is painted after the normal menu, so it lies over the margin area.
  QMenu::paintEvent(event);
  QPainter painter(this);
  const QRect bar(0, 0, 15, height());
  QLinearGradient gradient(0, height(), 0, 0);
  gradient.setColorAt(0, QColor(192, 220, 192));  // money green
  gradient.setColorAt(1, QColor(166, 202, 240));  // sky blue
  painter.fillRect(bar, gradient);
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  font.setItalic(true);
  font.setPixelSize(11);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // Moving the origin to the bottom-left corner and rotating by -90 degrees makes x run upwards
  // along the bar. The text therefore reads bottom to top, starting 4 pixels above the bottom
  // edge.
  painter.translate(0, height());
  painter.rotate(-90);
  painter.drawText(QRect(4, 0, height() - 8, 15), Qt::AlignLeft | Qt::AlignVCenter, banner_);
}

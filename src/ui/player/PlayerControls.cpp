/*
 * Provides the skinned window's paint boxes, a fast path that puts changed frame areas on screen,
 * and the volume bar. showFrames sends each area of a box that drawableDirectly accepts to the X11
 * window, or copies it into the backing store and flushes once; other boxes get a synchronous
 * repaint. The boxes and the bar draw and react only through the handlers their owner sets.
 */
#include "PlayerControls.h"

#include "ColorNumber.h"
#include "X11FrameUpload.h"

#include <QBackingStore>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVarLengthArray>
#include <QWheelEvent>
#include <QWindow>
#include <cstring>
#include <optional>

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent*) {
  // Without a handler nothing is drawn at all.
  if (!onPaint) return;
  QPainter painter(this);
  onPaint(painter);
}

void PaintBox::repaintOnExposeOf(QWindow* window) {
  // One window is watched at a time: a new one replaces the old filter, and the QPointer becomes
  // null if the watched window is destroyed.
  if (exposeWatched_ == window) return;
  if (exposeWatched_) exposeWatched_->removeEventFilter(this);
  exposeWatched_ = window;
  window->installEventFilter(this);
}

bool PaintBox::eventFilter(QObject* watched, QEvent* event) {
  // Marked before Qt handles the exposure, so that it paints the box then.
  if (event->type() == QEvent::Expose) update();
  return QWidget::eventFilter(watched, event);
}

namespace {

// Copies area of frame to at in target row by row where no conversion or
// scaling is needed (opaque 32-bit pixels, one device pixel a pixel):
// cheaper than setting up a painter for a few hundred pixels.
bool copyPixels(const QImage& frame, const QRect& area, QImage& target, QPoint at) {
  const auto opaque32 = [](QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
  };
  // A source other than RGB32, a scaled image, or an area reaching outside either image falls back
  // to the painter.
  if (frame.format() != QImage::Format_RGB32 || !opaque32(target.format()) || target.devicePixelRatio() != 1 ||
      frame.devicePixelRatio() != 1 || !frame.rect().contains(area) || !target.rect().contains(QRect(at, area.size())))
    return false;
  // Example: an area 200 pixels wide copies 800 bytes per row.
  const size_t rowBytes = size_t(area.width()) * sizeof(QRgb);
  for (int y = 0; y < area.height(); ++y)
    std::memcpy(reinterpret_cast<QRgb*>(target.scanLine(at.y() + y)) + at.x(),
                reinterpret_cast<const QRgb*>(frame.constScanLine(area.y() + y)) + area.x(), rowBytes);
  return true;
}

}  // namespace

bool PaintBox::drawableDirectly() const {
  const QWidget* window = this->window();
  const QWindow* handle = window->windowHandle();
  // The box must be a direct child of the top-level window and lie inside it, because pos() alone
  // turns its areas into window coordinates.
  if (parentWidget() != window || !handle || !handle->isExposed() || !isVisible() || !backingStore() ||
      !window->rect().contains(geometry()))
    return false;
  const QObjectList& siblings = window->children();
  // Widgets later in the child list are stacked above this one; a visible one overlapping the box
  // would be painted over.
  for (qsizetype i = siblings.indexOf(this) + 1; i < siblings.size(); ++i) {
    if (!siblings[i]->isWidgetType()) continue;
    const auto* above = static_cast<const QWidget*>(siblings[i]);
    if (above->isVisible() && above->geometry().intersects(geometry())) return false;
  }
  return true;
}

void showFrames(std::initializer_list<FrameUpdate> updates) {
  QRegion region;
  QBackingStore* store = nullptr;
  QVarLengthArray<const FrameUpdate*, 2> direct;
  for (const FrameUpdate& update : updates) {
    if (update.area.isEmpty()) continue;
    if (update.box->drawableDirectly()) {
      // Areas are collected in window coordinates; the boxes are taken to share one window and one
      // backing store.
      region += update.area.translated(update.box->pos());
      store = update.box->backingStore();
      direct.append(&update);
    } else {
      update.box->repaint(update.area);
    }
  }
  // Past this check at least one box was drawable, so direct is not empty.
  if (region.isEmpty()) return;
  QVarLengthArray<FramePiece, 2> pieces;
  for (const FrameUpdate* update : direct)
    pieces.append({update->frame, update->area, update->box->pos() + update->area.topLeft()});
  QWindow* window = direct.front()->box->window()->windowHandle();
  if (uploadToX11Window(window, pieces)) {
    // After an X11 upload Qt's copy of the window is stale for these boxes, so each repaints
    // itself on the next exposure.
    for (const FrameUpdate* update : direct) update->box->repaintOnExposeOf(window);
    return;
  }
  store->beginPaint(region);
  QPaintDevice* device = store->paintDevice();
  std::optional<QPainter> painter;
  for (const FramePiece& piece : pieces) {
    // Pixels are copied where copyPixels accepts the piece; a painter is made only for the first
    // piece it turns down.
    if (device->devType() == QInternal::Image &&
        copyPixels(*piece.frame, piece.area, *static_cast<QImage*>(device), piece.at))
      continue;
    if (!painter) painter.emplace(device);
    painter->drawImage(piece.at, *piece.frame, piece.area);
  }
  if (painter) painter->end();
  store->endPaint();
  store->flush(region);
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
  // Example: 130 becomes 100 and -5 becomes 0; an unchanged value repaints nothing.
  const int clamped = std::clamp(value, 0, 100);
  if (clamped == position_) return;
  position_ = clamped;
  update();
}

void VolumeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The fill leaves a one-pixel border: on a 102-pixel bar at 95 the gradient covers 95 pixels.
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
  // Without a handler the wheel goes to the default handling, which leaves it for the parent.
  if (!onMouseWheel) return QWidget::wheelEvent(event);
  event->accept();
  onMouseWheel(event->angleDelta().y());
}

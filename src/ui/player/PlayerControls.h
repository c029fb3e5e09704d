// The small controls of the skinned main window that only it uses: paint
// boxes and the volume bar.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QWindow;

// An area that whoever owns it paints through onPaint; it draws nothing of its
// own, so the skin shows through.
class PaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit PaintBox(QWidget* parent);
  std::function<void(QPainter&)> onPaint;
  std::function<void()> onDblClick;

  // Whether the box can be drawn past the widget repaint machinery: its
  // window is on screen and no other control overlaps it.
  bool drawableDirectly() const;

  // Drawn straight to the screen, the box no longer matches Qt's copy of
  // its window, which Qt shows unchanged when the window is exposed again:
  // then the box paints itself anew.
  void repaintOnExposeOf(QWindow* window);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWindow> exposeWatched_;
};

// A changed area (box coordinates) of the frame that a box's onPaint draws.
struct FrameUpdate {
  PaintBox* box;
  const QImage* frame;
  QRect area;
};

// Shows the changed areas of boxes of one window at once, past the widget
// repaint machinery, which costs more than the few pixels of a frame: sent
// straight to an X11 window, elsewhere drawn into the window's backing store
// and flushed once. A box that cannot be drawn so is repainted the ordinary
// way.
void showFrames(std::initializer_list<FrameUpdate> updates);

// Horizontal bar 0-100: a gradient over the filled part and the percentage
// centred on a transparent background. Mouse events go to the handlers.
class VolumeBar : public QWidget {
  Q_OBJECT

 public:
  explicit VolumeBar(QWidget* parent);

  int position() const { return position_; }
  void setPosition(int value);  // clamped to 0-100

  std::function<void(Qt::MouseButton button, int x, int y)> onMouseDown;
  std::function<void(int x, int y)> onMouseMove;
  std::function<void(Qt::MouseButton button)> onMouseUp;
  std::function<void(int angleDelta)> onMouseWheel;  // vertical, 120 a notch

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int position_ = 95;
};

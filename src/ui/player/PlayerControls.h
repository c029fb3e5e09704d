// The small controls of the skinned main window that only it uses: paint
// boxes and the volume bar.
#pragma once

#include <QWidget>
#include <functional>

// An area that whoever owns it paints through OnPaint; it draws nothing of its
// own, so the skin shows through.
class PaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit PaintBox(QWidget* parent);
  std::function<void(QPainter&)> OnPaint;
  std::function<void()> OnDblClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Horizontal bar 0-100: a gradient over the filled part and the percentage
// centred on a transparent background. Mouse events go to the handlers.
class VolumeBar : public QWidget {
  Q_OBJECT

 public:
  explicit VolumeBar(QWidget* parent);

  int Position() const { return position_; }
  void SetPosition(int value);  // clamped to 0-100

  std::function<void(Qt::MouseButton button, int x, int y)> OnMouseDown;
  std::function<void(int x, int y)> OnMouseMove;
  std::function<void(Qt::MouseButton button)> OnMouseUp;
  std::function<void(int angleDelta)> OnMouseWheel;  // vertical, 120 a notch

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int position_ = 95;
};

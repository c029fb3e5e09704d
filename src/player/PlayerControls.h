// The small controls of the skinned main window: flat buttons that only take
// clicks over the skin picture, paint boxes, the volume bar and the menus
// with a side banner.
#pragma once

#include <QAbstractButton>
#include <QMenu>
#include <QWidget>
#include <functional>

// A colour number with red in the lowest byte, then green, then blue.
QColor ColorFromNumber(int number);

// Flat and transparent: the skin draws the button, this control takes the
// clicks, shows the hint and a thin frame while the pointer is over it.
class TFlatButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TFlatButton(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  bool hovered_ = false;
};

// An area that whoever owns it paints through OnPaint; it draws nothing of its
// own, so the skin shows through.
class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent);
  std::function<void(QPainter&)> OnPaint;
  std::function<void()> OnDblClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Horizontal bar 0-100: a gradient over the filled part and the percentage
// centred on a transparent background. Mouse events go to the handlers.
class TVolumeBar : public QWidget {
  Q_OBJECT

 public:
  explicit TVolumeBar(QWidget* parent);

  int Position() const { return position_; }
  void SetPosition(int value);  // clamped to 0-100

  std::function<void(Qt::MouseButton button, int x, int y)> OnMouseDown;
  std::function<void(int x, int y)> OnMouseMove;
  std::function<void(Qt::MouseButton button)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int position_ = 95;
};

// A popup menu with a 15-pixel vertical bar at its left (money green to sky
// blue) carrying a text written upwards in bold italic Arial.
class TBannerMenu : public QMenu {
  Q_OBJECT

 public:
  explicit TBannerMenu(QWidget* parent);
  void SetBannerText(const QString& text);
  QString BannerText() const { return banner_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString banner_;
};

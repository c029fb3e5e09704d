// Flat and transparent: the skin draws the button, this control takes the
// clicks, shows the hint and a thin frame while the pointer is over it.
#pragma once

#include <QAbstractButton>

class TFlatButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TFlatButton(QWidget* parent);

  // The hint shows as tooltip and, as the button has no caption, names it
  // for screen readers.
  void SetHint(const QString& hint);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  bool hovered_ = false;
};

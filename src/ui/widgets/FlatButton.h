// Flat and transparent: the skin draws the button, this control takes the
// clicks, shows the hint and a thin frame while the pointer is over it.
#pragma once

#include <QAbstractButton>

class FlatButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit FlatButton(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  bool hovered_ = false;
};

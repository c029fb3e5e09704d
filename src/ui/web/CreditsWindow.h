// CreditsWindow: the credits window. What each part of the program does and
// which libraries it stands on, in two columns on a cream-to-sky-blue
// gradient, slightly transparent.
#pragma once

#include <QWidget>

class CreditsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CreditsWindow(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Tf_bilder: the credits window. What each part of the program does and
// which libraries it stands on, in two columns on a cream-to-sky-blue
// gradient, slightly transparent.
#pragma once

#include <QWidget>

class Tf_bilder : public QWidget {
  Q_OBJECT

 public:
  explicit Tf_bilder(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The splash window shown while the windows are created: a picture and a
// panel naming the version, faded in and out.
#pragma once

#include <QWidget>

class QLabel;

class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SplashWindow(QWidget* parent = nullptr);

  QLabel* picture;
  QLabel* textPanel;

  // Opacity 0 to full and back, one step of 1/255 at a time, repainting each.
  void fadeIn();
  void fadeOut();
};

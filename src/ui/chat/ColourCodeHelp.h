// ColourCodeHelp: a small always-on-top tool window showing the sixteen IRC
// colour numbers, each on its own colour. Closing it only hides it.
#pragma once

#include <QWidget>

class QLabel;

class ColourCodeHelp : public QWidget {
  Q_OBJECT

 public:
  explicit ColourCodeHelp(QWidget* parent = nullptr);

  // Panel1 to Panel16 show the colours 0 to 15.
  QLabel* panel(int number) const;

  // Moves the window's top-left corner to topLeft and shows it.
  void showAt(const QPoint& topLeft);
};

// The title history ("Titelverlauf"): a tool window listing the titles the
// station played, newest first, with the time each began; a title can be
// copied to the clipboard. Closing it only hides it.
#pragma once

#include <QList>
#include <QWidget>

#include "TitleHistory.h"

class QPushButton;
class QTreeWidget;

class TitleHistoryWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TitleHistoryWindow(QWidget* parent = nullptr);

  // Shows these titles (newest first), keeping the selected one selected.
  void setTitles(const QList<PlayedTitle>& titles);
  // Copies the selected title (without its time) to the clipboard.
  void copySelectedTitle();

  QTreeWidget* list;
  QPushButton* copyButton;
  QPushButton* closeButton;
};

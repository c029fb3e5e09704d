// LinkUpdateWindow: downloads a fresh link file (kvurls.ini) from the
// station's update address over the current one and shows how far it got.
// The file is replaced only by a complete download; the main window then
// reads it again (LinksReplaced).
#pragma once

#include "HttpFetch.h"

#include <QByteArray>
#include <QWidget>

class QLabel;
class QProgressBar;

class LinkUpdateWindow : public QWidget {
  Q_OBJECT

 public:
  // With the [Radio] values the main window read; when updateAtStartup is
  // set, the update starts at once without showing the window.
  LinkUpdateWindow(const QByteArray& updateUrl, bool updateAtStartup, QWidget* parent = nullptr);

  QLabel* p_info;
  QProgressBar* pb_1;
  HttpFetch* HttpFetch1;

  // Resets the caption and the bar and starts the download, unless one
  // runs already.
  void StartUpdate();
  void HttpFetch1Progress(QObject* Sender, qint64 TotalSize, qint64 Readed);
  // A download that reads as a link file replaces kvurls.ini; anything
  // else is a failed download and leaves it as it was.
  void HttpFetch1DoneString(QObject* Sender, const QByteArray& Result);
  void HttpFetch1Error(QObject* Sender);
  void p_infoClick();

 signals:
  // kvurls.ini was replaced.
  void LinksReplaced();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate(bool updateAtStartup);

  QByteArray UpdateUrl;
};

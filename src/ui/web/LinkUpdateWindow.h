// LinkUpdateWindow: downloads a fresh link file (kvurls.ini) from the
// station's update address over the current one and shows how far it got.
// The file is replaced only by a complete download; the main window then
// reads it again (linksReplaced).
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

  QLabel* infoLabel;
  QProgressBar* progressBar;
  HttpFetch* fetch;

  // Resets the caption and the bar and starts the download, unless one
  // runs already.
  void startUpdate();
  void onFetchProgress(QObject* sender, qint64 totalSize, qint64 bytesRead);
  // A download that reads as a link file replaces kvurls.ini; anything
  // else is a failed download and leaves it as it was.
  void onFetchDone(QObject* sender, const QByteArray& result);
  void onFetchFailed(QObject* sender);
  void onInfoClicked();

 signals:
  // kvurls.ini was replaced.
  void linksReplaced();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setUp(bool updateAtStartup);

  QByteArray updateUrl_;
};

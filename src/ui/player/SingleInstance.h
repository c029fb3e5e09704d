// Only one copy of the player runs per user: the first copy holds a lock file
// in a folder only the user can reach (a lock left by a crashed copy is
// stale by its pid) and listens on a local socket there; a later copy asks
// it to show its window.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // folder: where the lock and the socket live. By default $XDG_RUNTIME_DIR
  // when it is a private folder of the user, else a private folder
  // "daVozazu-<uid>" made (0700) in the temp folder or, when that name is
  // taken by someone else, in the user's cache folder.
  explicit SingleInstance(const QString& folder = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock and listens; false when another copy holds it.
  bool tryFirst();
  // Asks the first copy to show its window; true when it took the request.
  bool askFirstToShow();

  // The message the second copy shows.
  static QString otherInstanceMessage();
  // Where the lock lies; empty when no private folder could be had.
  QString lockPath() const { return lockPath_; }

 signals:
  void showRequested();

 private:
  QString lockPath_;
  QString socketPath_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};

// Announces each new title of the playing stream as a desktop notification
// (org.freedesktop.Notifications on the session bus), when the user asked
// for it ([Programm] TitelMeldung in kvconfig.ini). A new title replaces the
// previous notification instead of piling up beside it.
#pragma once

#include "PlaybackStatus.h"

#include <QDBusConnection>
#include <QObject>
#include <optional>

class TitleNotifier : public QObject {
  Q_OBJECT

 public:
  // Reads the setting; off until then.
  explicit TitleNotifier(QObject* parent = nullptr);

  bool enabled() const { return enabled_; }
  // Reads TitelMeldung from kvconfig.ini of the program folder again.
  void ReadSettings();

 public slots:
  // Called for every look at the stream: a title that differs from the last
  // one of a playing stream is announced. A stopped stream forgets its
  // title, so playing it again announces it again; a title seen while the
  // setting was off is not announced later.
  void SetNowPlaying(const NowPlaying& nowPlaying);

 private:
  // Asks once whether the server reads markup in the body, where a station
  // name such as "Rock & Pop" then needs escaping.
  void askCapabilities();
  void send();

  QDBusConnection bus_;
  bool enabled_ = false;
  QByteArray lastTitle_;
  std::optional<bool> bodyMarkup_;  // unknown until the server answered
  bool askingCapabilities_ = false;
  // The notification waiting for the server's capabilities.
  std::optional<NowPlaying> pending_;
  uint notificationId_ = 0;  // the one to replace
};

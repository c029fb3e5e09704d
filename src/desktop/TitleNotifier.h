// Announces each new title of the playing stream, and each chat line that
// names the user while the chat is in the background, as a desktop
// notification (org.freedesktop.Notifications on the session bus), when the
// user asked for it ([Programm] TitelMeldung in kvconfig.ini). A new title
// replaces the previous title's notification instead of piling up beside
// it, a chat line the previous chat line's.
#pragma once

#include "PlaybackStatus.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class TitleNotifier : public QObject {
  Q_OBJECT

 public:
  // Reads the setting; off until then.
  explicit TitleNotifier(QObject* parent = nullptr);

  bool enabled() const { return enabled_; }
  // Reads TitelMeldung from kvconfig.ini of the program folder again.
  void readSettings();

 public slots:
  // Called for every look at the stream: a title that differs from the last
  // one of a playing stream is announced. A stopped stream forgets its
  // title, so playing it again announces it again; a title seen while the
  // setting was off is not announced later.
  void setNowPlaying(const NowPlaying& nowPlaying);
  // A chat line named the user: who and where ("<nick> in <channel>"), and
  // the line's text without formatting codes.
  void announceChatHighlight(const QString& summary, const QString& text);

 private:
  struct Notification {
    QString summary;
    QString body;
    uint* replaces;  // the id of the notification it replaces, kept up to date
  };
  void announce(Notification notification);
  // Asks once whether the server reads markup in the body, where a station
  // name such as "Rock & Pop" then needs escaping.
  void askCapabilities();
  void send();

  QDBusConnection bus_;
  bool enabled_ = false;
  QByteArray lastTitle_;
  std::optional<bool> bodyMarkup_;  // unknown until the server answered
  bool askingCapabilities_ = false;
  // The notifications waiting for the server's capabilities.
  QList<Notification> pending_;
  uint titleId_ = 0;  // the ones to replace
  uint chatId_ = 0;
};

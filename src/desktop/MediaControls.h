// The player as a media player of the desktop (MPRIS 2 on the session bus):
// media keys, panel widgets and tools such as playerctl see its state, the
// current title and station, and its volume, and send play, pause, stop and
// volume changes. The object only reports what it is told and asks for
// changes through its signals; the player window does the playing.
#pragma once

#include "PlaybackStatus.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class MediaControls : public QObject {
  Q_OBJECT

 public:
  // Registers on the session bus as org.mpris.MediaPlayer2.davozazu (or,
  // when another program holds that name, with ".instance<pid>" appended).
  // Without a session bus the object stays off the bus and nothing else
  // changes.
  explicit MediaControls(QObject* parent = nullptr);
  ~MediaControls() override;

  // The bus name taken; empty when the controls are not on the bus.
  const QString& serviceName() const { return serviceName_; }

  PlaybackStatus status() const { return nowPlaying_.status; }
  QVariantMap metadata() const;
  double volume() const { return volume_ / 100.0; }

  // Asked by the bus. A command that would change nothing is not passed
  // on: Play on a playing stream would start it afresh, Pause and Stop on a
  // stopped one would only put a wrong word in the window.
  void requestPlay();
  void requestPause();
  void requestStop();
  void requestPlayPause();
  // The volume the desktop wants (0..1, clamped), passed on as a percentage.
  void requestVolume(double volume);

 public slots:
  // The player's state and what it plays; the desktop learns of changes only.
  void setNowPlaying(const NowPlaying& nowPlaying);
  // The player's volume, 0..100.
  void setVolume(int percent);

 signals:
  void playRequested();
  void pauseRequested();
  void stopRequested();
  void volumeRequested(int percent);
  void raiseRequested();
  void quitRequested();

 private:
  // Sends org.freedesktop.DBus.Properties.PropertiesChanged for the player
  // interface.
  void announce(const QVariantMap& changed);

  QDBusConnection bus_;
  QString serviceName_;
  NowPlaying nowPlaying_;
  int trackNumber_ = 0;  // counts the titles, for the track ids
  int volume_ = 100;
};

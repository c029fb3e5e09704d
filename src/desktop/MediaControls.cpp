/*
 * Puts the player on the session bus at the MPRIS path, turns bus calls into signals and turns
 * player state into PropertiesChanged messages. The two adaptors are children of this object and
 * forward their calls to the request methods. Those methods emit a signal only when it would
 * change the state last given to setNowPlaying. setNowPlaying and setVolume store that state and
 * announce what changed. Nothing is announced when no bus name was taken.
 */
#include "MediaControls.h"

#include "DisplayText.h"
#include "MprisAdaptors.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <algorithm>
#include <cmath>

namespace {

const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.davozazu");

}  // namespace

MediaControls::MediaControls(QObject* parent) : QObject(parent), bus_(QDBusConnection::sessionBus()) {
  new MprisRootAdaptor(this);
  new MprisPlayerAdaptor(this);
  if (!bus_.isConnected()) return;
  if (!bus_.registerObject(kMprisPath, this, QDBusConnection::ExportAdaptors)) return;
  // The interface's rule for a second player of the same name.
  const QString instanceName = kServiceName + QStringLiteral(".instance") +
                               QString::number(QCoreApplication::applicationPid());
  // The first name taken wins; if both are refused, the object is withdrawn again and serviceName_
  // stays empty, which silences announce and the destructor.
  for (const QString& name : {kServiceName, instanceName}) {
    if (bus_.registerService(name)) {
      serviceName_ = name;
      return;
    }
  }
  bus_.unregisterObject(kMprisPath);
}

MediaControls::~MediaControls() {
  if (serviceName_.isEmpty()) return;
  bus_.unregisterService(serviceName_);
  bus_.unregisterObject(kMprisPath);
}

QVariantMap MediaControls::metadata() const {
  // A stopped stream plays no title, and says so with the interface's
  // "no track"; a stream without a title still names its station.
  const bool stopped = nowPlaying_.status == PlaybackStatus::Stopped;
  const QString trackId = stopped ? QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")
                                  : QStringLiteral("/org/davozazu/Track/%1").arg(trackNumber_);
  QVariantMap map{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId))}};
  if (stopped) return map;
  if (!nowPlaying_.title.isEmpty()) map.insert(QStringLiteral("xesam:title"), displayLine(nowPlaying_.title));
  if (!nowPlaying_.station.isEmpty()) map.insert(QStringLiteral("xesam:album"), displayLine(nowPlaying_.station));
  return map;
}

void MediaControls::requestVolume(double volume) {
  // 0.5 gives 50, 1.7 is clamped to 100, and 0.004 rounds to 0.
  emit volumeRequested(int(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

void MediaControls::requestPlay() {
  if (nowPlaying_.status != PlaybackStatus::Playing) emit playRequested();
}

void MediaControls::requestPause() {
  if (nowPlaying_.status == PlaybackStatus::Playing) emit pauseRequested();
}

void MediaControls::requestStop() {
  if (nowPlaying_.status != PlaybackStatus::Stopped) emit stopRequested();
}

void MediaControls::requestPlayPause() {
  if (nowPlaying_.status == PlaybackStatus::Playing)
    requestPause();
  else
    requestPlay();
}

void MediaControls::setNowPlaying(const NowPlaying& nowPlaying) {
  // Metadata is sent on any change, since a change to or from Stopped changes it too; the track
  // number moves only when title or station differ.
  const bool statusChanged = nowPlaying.status != nowPlaying_.status;
  const bool trackChanged = nowPlaying.title != nowPlaying_.title || nowPlaying.station != nowPlaying_.station;
  if (!statusChanged && !trackChanged) return;
  if (trackChanged) ++trackNumber_;
  nowPlaying_ = nowPlaying;
  QVariantMap changed;
  if (statusChanged) changed.insert(QStringLiteral("PlaybackStatus"), PlaybackStatusName(nowPlaying_.status));
  changed.insert(QStringLiteral("Metadata"), metadata());
  announce(changed);
}

void MediaControls::setVolume(int percent) {
  if (percent == volume_) return;
  volume_ = percent;
  // Announced as 0..1 through volume(), so 40 goes out as 0.4.
  announce({{QStringLiteral("Volume"), volume()}});
}

void MediaControls::announce(const QVariantMap& changed) {
  if (serviceName_.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // The arguments are the interface name, the changed properties and an empty list of invalidated
  // ones.
  signal << kMprisPlayerInterface << changed << QStringList();
  bus_.send(signal);
}

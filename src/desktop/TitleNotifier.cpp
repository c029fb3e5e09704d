#include "TitleNotifier.h"

#include "Config.h"
#include "DisplayText.h"
#include "ProgramFolder.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage notificationCall(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

}  // namespace

TitleNotifier::TitleNotifier(QObject* parent) : QObject(parent), bus_(QDBusConnection::sessionBus()) {
  ReadSettings();
}

void TitleNotifier::ReadSettings() { enabled_ = ProgramSettings(ProgramFolder::path()).titelMeldung(); }

void TitleNotifier::SetNowPlaying(const NowPlaying& nowPlaying) {
  if (nowPlaying.status == PlaybackStatus::Stopped) {
    lastTitle_.clear();
    return;
  }
  if (nowPlaying.status != PlaybackStatus::Playing || nowPlaying.title.isEmpty() || nowPlaying.title == lastTitle_)
    return;
  lastTitle_ = nowPlaying.title;
  if (!enabled_ || !bus_.isConnected()) return;
  pending_ = nowPlaying;
  if (bodyMarkup_)
    send();
  else
    askCapabilities();
}

void TitleNotifier::askCapabilities() {
  if (askingCapabilities_) return;
  askingCapabilities_ = true;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notificationCall(QStringLiteral("GetCapabilities"))), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    askingCapabilities_ = false;
    const QDBusPendingReply<QStringList> reply = *watcher;
    // Without a notification server there is nobody to tell; the next title
    // asks again.
    if (reply.isError()) {
      pending_.reset();
      return;
    }
    bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
    send();
  });
}

void TitleNotifier::send() {
  if (!pending_) return;
  // Titles and station names come from the stream: one line each, and
  // escaped where the server reads markup (some read it in the summary too).
  QString summary = displayLine(pending_->title);
  QString body = displayLine(pending_->station);
  if (*bodyMarkup_) {
    summary = summary.toHtmlEscaped();
    body = body.toHtmlEscaped();
  }
  QDBusMessage call = notificationCall(QStringLiteral("Notify"));
  call << QStringLiteral("daVozazu") << notificationId_ << QStringLiteral("davozazu") << summary << body
       << QStringList() << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("davozazu")}} << -1;
  pending_.reset();
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    if (!reply.isError()) notificationId_ = reply.value();
  });
}

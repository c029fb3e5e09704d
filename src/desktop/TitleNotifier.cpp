/*
 * Queues each notification in pending_ and sends it once the server's capabilities are known. The
 * first announcement asks GetCapabilities asynchronously, and the answer decides whether text is
 * escaped before every Notify call. Each notification carries a pointer to titleId_ or chatId_.
 * Notify passes that id as the one to replace, and its reply stores the new id there, so titles
 * replace titles and chat lines replace chat lines.
 */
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

TitleNotifier::TitleNotifier(QObject* parent) : QObject(parent), bus_(QDBusConnection::sessionBus()) { readSettings(); }

void TitleNotifier::readSettings() { enabled_ = ProgramSettings(ProgramFolder::path()).titleNotification(); }

void TitleNotifier::setNowPlaying(const NowPlaying& nowPlaying) {
  if (nowPlaying.status == PlaybackStatus::Stopped) {
    lastTitle_.clear();
    return;
  }
  // Paused keeps the last title, so resuming with the same title is not announced again.
  if (nowPlaying.status != PlaybackStatus::Playing || nowPlaying.title.isEmpty() || nowPlaying.title == lastTitle_)
    return;
  lastTitle_ = nowPlaying.title;
  // Titles and station names come from the stream: one line each.
  announce({displayLine(nowPlaying.title), displayLine(nowPlaying.station), &titleId_});
}

void TitleNotifier::announceChatHighlight(const QString& summary, const QString& text) {
  announce({summary, text, &chatId_});
}

void TitleNotifier::announce(Notification notification) {
  if (!enabled_ || !bus_.isConnected()) return;
  // A newer one of the same kind replaces one still waiting.
  pending_.removeIf([&](const Notification& waiting) { return waiting.replaces == notification.replaces; });
  pending_.append(std::move(notification));
  if (bodyMarkup_)
    send();
  else
    askCapabilities();
}

void TitleNotifier::askCapabilities() {
  // Only one query runs at a time; notifications arriving meanwhile wait in pending_ and go out
  // with its answer.
  if (askingCapabilities_) return;
  askingCapabilities_ = true;
  auto* watcher =
      new QDBusPendingCallWatcher(bus_.asyncCall(notificationCall(QStringLiteral("GetCapabilities"))), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    askingCapabilities_ = false;
    const QDBusPendingReply<QStringList> reply = *watcher;
    // Without a notification server there is nobody to tell; the next title
    // asks again.
    if (reply.isError()) {
      pending_.clear();
      return;
    }
    // Once set, later announcements skip the query and send at once.
    bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
    send();
  });
}

void TitleNotifier::send() {
  for (Notification& notification : pending_) {
    // Escaped where the server reads markup (some read it in the summary too).
    if (*bodyMarkup_) {
      notification.summary = notification.summary.toHtmlEscaped();
      notification.body = notification.body.toHtmlEscaped();
    }
    QDBusMessage call = notificationCall(QStringLiteral("Notify"));
    // Notify's arguments in order: application name, id to replace (0 for none), icon, summary,
    // body, no actions, hints, and -1 for the server's default timeout.
    call << QStringLiteral("daVozazu") << *notification.replaces << QStringLiteral("davozazu") << notification.summary
         << notification.body << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("davozazu")}} << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, replaces = notification.replaces] {
      watcher->deleteLater();
      const QDBusPendingReply<uint> reply = *watcher;
      // The id is updated only on success; after an error the old id stays for the next
      // notification of that kind.
      if (!reply.isError()) *replaces = reply.value();
    });
  }
  pending_.clear();
}

// org.freedesktop.Notifications on a bus connection of its own, so that the
// player's calls really travel through the bus. It records every Notify.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

struct Notification {
  QString appName;
  uint replacesId;
  QString summary;
  QString body;
};

class NotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  explicit NotificationServer(const QStringList& capabilities = {QStringLiteral("body")});
  ~NotificationServer() override;

  QList<Notification> received;

  // The interface's methods keep the bus's spelling.
  // NOLINTBEGIN(readability-identifier-naming)
 public slots:
  QStringList GetCapabilities() { return capabilities_; }
  uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int timeout);
  // NOLINTEND(readability-identifier-naming)

 private:
  QDBusConnection bus_;
  QStringList capabilities_;
};

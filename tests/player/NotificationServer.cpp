#include "NotificationServer.h"

#include <gtest/gtest.h>

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kConnection = QStringLiteral("notification-server");
}  // namespace

NotificationServer::NotificationServer(const QStringList& capabilities)
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection)), capabilities_(capabilities) {
  EXPECT_TRUE(bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots));
  EXPECT_TRUE(bus_.registerService(kService));
}

NotificationServer::~NotificationServer() {
  bus_.unregisterService(kService);
  bus_.unregisterObject(kPath);
  QDBusConnection::disconnectFromBus(kConnection);
}

uint NotificationServer::Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                                const QString& body, const QStringList&, const QVariantMap&, int) {
  received.append({appName, replacesId, summary, body});
  // The id comes from the list size after the append, so the first call returns 101 and the second
  // 102, whatever replacesId was passed.
  return 100 + uint(received.size());
}

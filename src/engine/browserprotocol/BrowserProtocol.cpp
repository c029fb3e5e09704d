/*
 * Encodes and decodes the socket's text lines, names the socket file and decides which addresses
 * the browser opens. Arguments are percent-encoded, so a space or line end inside one cannot split
 * a line. Lines are read with a cap one byte past the limit, so an overlong line arrives without
 * its line end.
 */
#include "BrowserProtocol.h"

#include "DisplayText.h"

#include <QDir>
#include <QIODevice>
#include <QUrl>

QString BrowserMessage::text(qsizetype index) const { return displayText(arguments.value(index)); }

int BrowserMessage::number(qsizetype index) const { return arguments.value(index).toInt(); }

QByteArray encodeBrowserMessage(const QByteArray& verb, const QList<QByteArray>& arguments) {
  QByteArray line = verb;
  // Each argument follows a single space, including an empty one.
  for (const QByteArray& argument : arguments) line += ' ' + argument.toPercentEncoding();
  return line + '\n';
}

BrowserMessage decodeBrowserMessage(QByteArray line) {
  if (line.endsWith('\n')) line.chop(1);
  QList<QByteArray> parts = line.split(' ');
  // The first space-separated part is the verb and is not percent-decoded.
  BrowserMessage message{parts.takeFirst(), {}};
  for (const QByteArray& part : parts) message.arguments << QByteArray::fromPercentEncoding(part);
  return message;
}

QString browserSocketPath(const QString& runtimeFolder, qint64 playerPid) {
  return QDir(runtimeFolder).absoluteFilePath(QStringLiteral("daVozazu-browser-%1.socket").arg(playerPid));
}

bool readBrowserLines(QIODevice& device, const std::function<void(const BrowserMessage&)>& handle) {
  while (device.canReadLine()) {
    // At most limit + 1 bytes are read, so a line lacking its '\n' here is over the limit.
    const QByteArray line = device.readLine(browserLineLimit + 1);
    if (!line.endsWith('\n')) return false;
    handle(decodeBrowserMessage(line));
  }
  // After the complete lines, a partial line already longer than the limit also fails.
  return device.bytesAvailable() <= browserLineLimit;
}

bool browserOpens(const QUrl& url) {
  return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

QString refusedAddressText(const QUrl& url) {
  // Only the scheme is shown when there is one, so the text names the kind of address rather than
  // the whole of it.
  const QString address = url.scheme().isEmpty() ? url.toString() : url.scheme() + u':';
  return QStringLiteral("Diese Adresse wird nicht geöffnet: ") + address;
}

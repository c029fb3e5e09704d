/*
 * Turns protocol lines to and from a verb and arguments, and names the socket after the player's
 * process id. Percent-encoding means no argument can contain the separating space or the ending
 * newline, so each line splits back into the same parts.
 */
#include "BrowserProtocol.h"

#include "DisplayText.h"

#include <QDir>

QString BrowserMessage::text(qsizetype index) const { return displayText(arguments.value(index)); }

int BrowserMessage::number(qsizetype index) const { return arguments.value(index).toInt(); }

QByteArray encodeBrowserMessage(const QByteArray& verb, const QList<QByteArray>& arguments) {
  QByteArray line = verb;
  // For example, verb "title" with argument "a b" becomes "title a%20b\n". An empty argument
  // leaves a trailing space, which decodes back to an empty argument.
  for (const QByteArray& argument : arguments) line += ' ' + argument.toPercentEncoding();
  return line + '\n';
}

BrowserMessage decodeBrowserMessage(QByteArray line) {
  // The line end is optional, so lines read with or without it give the same message.
  if (line.endsWith('\n')) line.chop(1);
  QList<QByteArray> parts = line.split(' ');
  BrowserMessage message{parts.takeFirst(), {}};
  // Each part is decoded separately because the spaces between parts are never encoded.
  for (const QByteArray& part : parts) message.arguments << QByteArray::fromPercentEncoding(part);
  return message;
}

QString browserSocketPath(const QString& runtimeFolder, qint64 playerPid) {
  return QDir(runtimeFolder).absoluteFilePath(QStringLiteral("daVozazu-browser-%1.socket").arg(playerPid));
}

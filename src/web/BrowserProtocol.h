// The lines the player and its page program (davozazu-browser) exchange on
// their local socket: a verb, then its arguments, percent-encoded and
// separated by single spaces, ended by "\n".
//
// player → page program:  embed <window id>, size <width> <height>,
//   navigate <url>, back, forward, stop, reload
// page program → player:  status <text>, progress <progress> <maximum>,
//   command <command> <enable> <busy>, title <text>
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct BrowserMessage {
  QByteArray verb;
  QList<QByteArray> arguments;

  // The argument at index as text to show (page titles and status texts
  // come from any web page); empty when it is missing.
  QString text(qsizetype index) const;
  // The argument at index as a number; 0 when it is missing or no number.
  int number(qsizetype index) const;
};

// The command numbers of the command-state notification.
namespace BrowserCommand {
constexpr int All = -1;
constexpr int Forward = 1;
constexpr int Back = 2;
}  // namespace BrowserCommand

// One line to send.
QByteArray encodeBrowserMessage(const QByteArray& verb, const QList<QByteArray>& arguments = {});
// A received line, with or without its line end.
BrowserMessage decodeBrowserMessage(QByteArray line);
// The socket the player listens on for its page program, in runtime folder.
QString browserSocketPath(const QString& runtimeFolder, qint64 playerPid);

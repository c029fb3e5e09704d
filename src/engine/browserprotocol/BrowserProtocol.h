// The lines the player and its page program (davozazu-browser) exchange on
// their local socket: a verb, then its arguments, percent-encoded and
// separated by single spaces, ended by "\n".
//
// player → page program:  navigate <url>, back, forward, stop, reload,
//   blank (leave the page for an empty one)
// page program → player:  window <window id>, status <text>,
//   progress <progress> <maximum>, command <command> <enable> <busy>,
//   title <text>
// A line longer than browserLineLimit ends the connection.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;
class QUrl;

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

constexpr qsizetype browserLineLimit = 64 * 1024;

// One line to send.
QByteArray encodeBrowserMessage(const QByteArray& verb, const QList<QByteArray>& arguments = {});
// A received line, with or without its line end.
BrowserMessage decodeBrowserMessage(QByteArray line);
// The socket the player listens on for its page program, in runtime folder.
QString browserSocketPath(const QString& runtimeFolder, qint64 playerPid);
// Hands every complete line waiting on device to handle; false when a line
// (complete or still arriving) exceeds browserLineLimit.
bool readBrowserLines(QIODevice& device, const std::function<void(const BrowserMessage&)>& handle);

// Whether the browser opens url: web pages (http and https) only.
bool browserOpens(const QUrl& url);
// The status text for an address the browser does not open.
QString refusedAddressText(const QUrl& url);

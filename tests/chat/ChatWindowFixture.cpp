#include "ChatWindowFixture.h"

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "IniFile.h"
#include "ProgramFolder.h"
#include "ScriptedPeer.h"

void writeConfig(const QByteArray& contents) {
  QFile file(ProgramFolder::file(QStringLiteral("kvconfig.ini")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("kvconfig.ini not writable");
  file.write(contents);
}

std::optional<QByteArray> configValue(const QByteArray& section, const QByteArray& key) {
  return IniFile(ProgramFolder::file(QStringLiteral("kvconfig.ini"))).value(section, key);
}

QStringList viewLines(const ChatWindow& chat) {
  static const QRegularExpression prefix(QStringLiteral("^\\([^)]*\\) "));
  QStringList lines = chat.chatView->toPlainText().split(u'\n');
  for (QString& line : lines) line.remove(prefix);
  return lines;
}

QStringList shownUsers(const ChatWindow& chat) {
  QStringList users;
  for (int i = 0; i < chat.userList->count(); ++i) users << chat.userList->item(i)->text();
  return users;
}

bool waitForLine(const ChatWindow& chat, const QString& line) {
  return sockpeers::waitFor([&] { return viewLines(chat).contains(line); });
}

QStringList unnamedControls(const QWidget& window) {
  QStringList unnamed;
  for (QWidget* control : window.findChildren<QWidget*>()) {
    if (!control->isVisible() || !control->focusPolicy()) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
    if (a && a->text(QAccessible::Name).isEmpty())
      unnamed << control->metaObject()->className() + (":" + control->objectName());
  }
  return unnamed;
}

Bob::Bob(const QByteArray& port) {
  engine.ircServer = "127.0.0.1";
  engine.ircPort = port;
  engine.ircNick = engine.ircUser = "bob";
  engine.ircName = "Bob";
  engine.onMotd = [this](const QByteArray&, bool end) {
    if (end) seen << "registered";
  };
  engine.onJoined = [this](const QByteArray& channel) { seen << "joined " + channel; };
  engine.onChannelMsg = [this](const QByteArray&, const QByteArray& text, const QByteArray& nick, const QByteArray&,
                               const QByteArray&) { seen << "msg " + nick + " " + text; };
  engine.onPart = [this](const QByteArray& nick, const QByteArray&, const QByteArray& channel,
                         const QByteArray& reason) { seen << "part " + nick + " " + channel + " " + reason; };
  engine.onJoin = [this](const QByteArray& nick, const QByteArray&, const QByteArray&) { seen << "join " + nick; };
  engine.onAction = [this](const QByteArray& nick, const QByteArray& text, const QByteArray& dest) {
    seen << "action " + nick + " " + dest + " " + text.trimmed();
  };
  engine.onPrivMsg = [this](const QByteArray& nick, const QByteArray&, const QByteArray&, const QByteArray& text) {
    seen << "private " + nick + " " + text;
  };
  engine.onNickChange = [this](const QByteArray& from, const QByteArray& to) { seen << "nick " + from + " " + to; };
  engine.onQuit = [this](const QByteArray& nick, const QByteArray& reason) { seen << "quit " + nick + " " + reason; };
}

bool Bob::saw(const QString& event) {
  return sockpeers::waitFor([&] { return seen.contains(event); });
}

testing::AssertionResult meetInTheChannel(ChatWindow& chat, Bob& bob) {
  chat.show();
  chat.connectAction->trigger();
  if (!waitForLine(chat, "*** #chat: @alice"))
    return testing::AssertionFailure() << "alice not in #chat:\n" << viewLines(chat).join("\n").toStdString();
  bob.engine.connectToServer();
  if (!bob.saw("registered")) return testing::AssertionFailure() << "bob not registered";
  bob.engine.join("#chat", "");
  if (!waitForLine(chat, "** #chat: bob (~bob@127.0.0.1) ist beigetreten"))
    return testing::AssertionFailure() << "bob not in #chat:\n" << viewLines(chat).join("\n").toStdString();
  return testing::AssertionSuccess();
}

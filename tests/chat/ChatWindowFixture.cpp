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

void WriteConfig(const QByteArray& contents) {
  QFile file(ProgramFolder::file(QStringLiteral("kvconfig.ini")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("kvconfig.ini not writable");
  file.write(contents);
}

std::optional<QByteArray> ConfigValue(const QByteArray& section, const QByteArray& key) {
  return IniFile(ProgramFolder::file(QStringLiteral("kvconfig.ini"))).value(section, key);
}

QStringList ViewLines(const ChatWindow& chat) {
  static const QRegularExpression prefix(QStringLiteral("^\\([^)]*\\) "));
  QStringList lines = chat.l_chat->toPlainText().split(u'\n');
  for (QString& line : lines) line.remove(prefix);
  return lines;
}

QStringList ShownUsers(const ChatWindow& chat) {
  QStringList users;
  for (int i = 0; i < chat.l_user->count(); ++i) users << chat.l_user->item(i)->text();
  return users;
}

bool WaitForLine(const ChatWindow& chat, const QString& line) {
  return sockpeers::waitFor([&] { return ViewLines(chat).contains(line); });
}

QStringList UnnamedControls(const QWidget& window) {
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
  engine.IrcServer = "127.0.0.1";
  engine.IrcPort = port;
  engine.IrcNick = engine.IrcUser = "bob";
  engine.IrcName = "Bob";
  engine.OnMOTD = [this](const QByteArray&, bool end) { if (end) seen << "registered"; };
  engine.OnJoined = [this](const QByteArray& channel) { seen << "joined " + channel; };
  engine.OnChannelMsg = [this](const QByteArray&, const QByteArray& text, const QByteArray& nick, const QByteArray&,
                               const QByteArray&) { seen << "msg " + nick + " " + text; };
  engine.OnPart = [this](const QByteArray& nick, const QByteArray&, const QByteArray& channel,
                         const QByteArray& reason) { seen << "part " + nick + " " + channel + " " + reason; };
  engine.OnJoin = [this](const QByteArray& nick, const QByteArray&, const QByteArray&) { seen << "join " + nick; };
  engine.OnAction = [this](const QByteArray& nick, const QByteArray& text, const QByteArray& dest) {
    seen << "action " + nick + " " + dest + " " + text.trimmed();
  };
  engine.OnPrivMsg = [this](const QByteArray& nick, const QByteArray&, const QByteArray&, const QByteArray& text) {
    seen << "private " + nick + " " + text;
  };
  engine.OnNickChange = [this](const QByteArray& from, const QByteArray& to) { seen << "nick " + from + " " + to; };
  engine.OnQuit = [this](const QByteArray& nick, const QByteArray& reason) { seen << "quit " + nick + " " + reason; };
}

bool Bob::saw(const QString& event) { return sockpeers::waitFor([&] { return seen.contains(event); }); }

testing::AssertionResult MeetInTheChannel(ChatWindow& chat, Bob& bob) {
  chat.show();
  chat.Verbinden1->trigger();
  if (!WaitForLine(chat, "*** #chat: @alice"))
    return testing::AssertionFailure() << "alice not in #chat:\n" << ViewLines(chat).join("\n").toStdString();
  bob.engine.Connect();
  if (!bob.saw("registered")) return testing::AssertionFailure() << "bob not registered";
  bob.engine.Join("#chat", "");
  if (!WaitForLine(chat, "** #chat: bob (~bob@127.0.0.1) ist beigetreten"))
    return testing::AssertionFailure() << "bob not in #chat:\n" << ViewLines(chat).join("\n").toStdString();
  return testing::AssertionSuccess();
}

/*
 * Helpers shared by the chat tests. They write and read kvconfig.ini in the program folder, read
 * the chat view and the user list back as plain strings, poll until a line appears, and bring
 * alice's chat window and bob together on a started server. viewLines strips each line's time
 * prefix, so tests compare only the text; waitForLine polls through it. ChannelMeeting::meet
 * creates the chat and bob members, so those members must not be used before it has run.
 */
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
  // Truncating first means keys left by an earlier test never survive. A file that cannot be
  // opened stops the whole run, so no test goes on with stale settings.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("kvconfig.ini not writable");
  file.write(contents);
}

std::optional<QByteArray> configValue(const QByteArray& section, const QByteArray& key) {
  // The file is read afresh on each call, so keys written when a window is destroyed are seen. A
  // missing key gives an empty optional, which is not the same as a present key with an empty
  // value.
  return IniFile(ProgramFolder::file(QStringLiteral("kvconfig.ini"))).value(section, key);
}

QStringList viewLines(const ChatWindow& chat) {
  // The prefix is a leading "(…) " up to the first closing parenthesis, so "(12:00) bob > hi"
  // becomes "bob > hi". A line without it, such as the banner, stays unchanged.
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
    // Hidden controls are skipped, and so are controls whose focus policy is Qt::NoFocus (zero).
    // Each remaining control that has an accessible interface but an empty name is reported as
    // class name, colon and object name.
    if (!control->isVisible() || !control->focusPolicy()) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
    if (a && a->text(QAccessible::Name).isEmpty())
      unnamed << control->metaObject()->className() + (":" + control->objectName());
  }
  return unnamed;
}

QByteArray aliceSettings(const QByteArray& port) {
  return "[Chat]\nNick=alice\nChannel=#chat\nServer=127.0.0.1\nPort=" + port + "\n";
}

testing::AssertionResult ChannelMeeting::meet(const QByteArray& caption) {
  if (!server.start()) return testing::AssertionFailure() << server.error().toStdString();
  writeConfig(aliceSettings(server.portText()));
  chat = std::make_unique<ChatWindow>(caption);
  bob = std::make_unique<Bob>(server.portText());
  chat->show();
  chat->connectAction->trigger();
  // bob enters only after alice's list shows her as "@alice", so she joined the channel first.
  // Each step that fails returns at once with its reason and the view's lines.
  if (!waitForLine(*chat, "*** #chat: @alice"))
    return testing::AssertionFailure() << "alice not in #chat:\n" << viewLines(*chat).join("\n").toStdString();
  if (auto entered = bob->enter("#chat"); !entered) return entered;
  if (!waitForLine(*chat, "** #chat: bob (~bob@127.0.0.1) ist beigetreten"))
    return testing::AssertionFailure() << "bob not in #chat:\n" << viewLines(*chat).join("\n").toStdString();
  return testing::AssertionSuccess();
}

#include "ChatWindowFixture.h"

#include <QAccessible>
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

QStringList ViewLines(const Tf_chat& chat) {
  static const QRegularExpression prefix(QStringLiteral("^\\([^)]*\\) "));
  QStringList lines = chat.l_chat->toPlainText().split(u'\n');
  for (QString& line : lines) line.remove(prefix);
  return lines;
}

QStringList ShownUsers(const Tf_chat& chat) {
  QStringList users;
  for (int i = 0; i < chat.l_user->count(); ++i) users << chat.l_user->item(i)->text();
  return users;
}

bool WaitForLine(const Tf_chat& chat, const QString& line) {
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

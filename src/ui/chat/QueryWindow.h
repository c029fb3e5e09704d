// QueryWindow: the private conversations ("Querys"), one tab per partner.
// The selected tab's lines are shown in messageView; what is typed into inputLine
// goes to that partner through the chat window's engine. A top-level window
// of its own; closing it only hides it, the tabs and their texts stay.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class IrcClient;

class QueryWindow : public QWidget {
  Q_OBJECT

 public:
  // engine: the chat window's engine, used to send and for the own nick.
  explicit QueryWindow(IrcClient* engine, QWidget* parent = nullptr);

  // A private message: a line from nick in nick's tab (made when new,
  // matched ignoring case). The window shows itself without taking the
  // keyboard from any window; while the user types in it, the selected tab
  // stays and nick's tab is marked, else nick's tab is selected.
  void addQueryMessage(const QByteArray& nick, const QByteArray& text);
  // The user opens a query: the line in nick's tab, which is selected, and
  // the window comes up with the keyboard in its input line.
  void openQuery(const QByteArray& nick, const QByteArray& text);
  // Writes the selected tab's lines to chosen (".txt" appended unless
  // present) in UTF-8 without formatting codes, each ended by CR LF; a
  // failure is shown in a message box. Returns whether it was written.
  bool saveQuery(const QString& chosen);

  // The lines of each tab as shown; index = tab index.
  const QList<QStringList>& queryTexts() const { return queryTexts_; }

  QListWidget* tabList;  // the tabs: flat buttons in as many rows as needed
  QPlainTextEdit* messageView;
  QLineEdit* inputLine;
  QPushButton* closeQueryButton;  // "Query schließen"
  QPushButton* saveQueryButton;   // "Query speichern..."

 signals:
  // A link in a conversation was clicked.
  void linkOpened(const QByteArray& address);

 private:
  void buildControls();
  // nick's tab, made when new; selected when select is set.
  int tabOf(const QByteArray& nick, bool select);
  void appendLine(int tab, const QByteArray& nick, const QByteArray& text);
  void showSelectedText();
  void present();
  void onTabChanged();
  void onInputKeyPress();
  void onCloseQueryClicked();
  void onSaveQueryClicked();

  IrcClient* irc_;
  QList<QStringList> queryTexts_;
  // Set while tabs are rearranged here, so the tab change handler keeps out.
  bool queryBusy_ = false;
};

// QueryWindow: the private conversations ("Querys"), one tab per partner.
// The selected tab's lines are shown in m_text; what is typed into e_chat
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
  void AddQueryMessage(const QByteArray& nick, const QByteArray& text);
  // The user opens a query: the line in nick's tab, which is selected, and
  // the window comes up with the keyboard in its input line.
  void OpenQuery(const QByteArray& nick, const QByteArray& text);
  // Writes the selected tab's lines to chosen (".txt" appended unless
  // present) in UTF-8 without formatting codes, each ended by CR LF; a
  // failure is shown in a message box. Returns whether it was written.
  bool SaveQuery(const QString& chosen);

  // The lines of each tab as shown; index = tab index.
  const QList<QStringList>& QueryTexts() const { return QueryTexts_; }

  QListWidget* t_user;  // the tabs: flat buttons in as many rows as needed
  QPlainTextEdit* m_text;
  QLineEdit* e_chat;
  QPushButton* dxButton1;  // "Query schließen"
  QPushButton* dxButton2;  // "Query speichern..."

 signals:
  // A link in a conversation was clicked.
  void LinkOpened(const QByteArray& address);

 private:
  void BuildControls();
  // nick's tab, made when new; selected when select is set.
  int TabOf(const QByteArray& nick, bool select);
  void AppendLine(int tab, const QByteArray& nick, const QByteArray& text);
  void ShowSelectedText();
  void Present();
  void t_userChange();
  void e_chatKeyPress();
  void dxButton1Click();
  void dxButton2Click();

  IrcClient* irc_;
  QList<QStringList> QueryTexts_;
  // Set while tabs are rearranged here, so the tab change handler keeps out.
  bool QueryBusy = false;
};

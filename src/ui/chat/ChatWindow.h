// ChatWindow: the chat window for the station's channel. It owns the IRC
// engine `irc`, writes what the engine reports as coloured lines into the
// read-only view l_chat, keeps the channel's user list l_user and sends what
// is typed into e_chat to the channel. A top-level window of its own (own
// taskbar entry); closing it only hides it and leaves the connection alone.
// It reaches other windows only through its signals.
#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <memory>
#include <optional>

#include "ChatUserList.h"
#include "NickCompletion.h"

class QAction;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QToolBar;
class IrcClient;
namespace irc {
struct ChatReaction;
class ChatDocumentWriter;
}

class ChatWindow : public QMainWindow {
  Q_OBJECT

 public:
  // playerName: the player's name for the caption ("Chat - " + name).
  explicit ChatWindow(const QByteArray& playerName, QWidget* parent = nullptr);
  // Parts an open connection, drops it and writes the chat settings.
  ~ChatWindow() override;

  // Reads the server, port, channel, SOCKS, TLS and login settings; they apply at the
  // next connect, the channel at once.
  void LoadChatSettings();
  // Writes one line, time prefix and formatting codes applied; a
  // highlighted line is marked.
  void AddChatLine(const QByteArray& text, bool highlighted = false);
  // Writes the view as RTF to chosen (".rtf" appended unless present); a
  // failure is shown in a message box. Returns whether it was written.
  bool SaveChat(const QString& chosen);

  const QByteArray& ChatChannel() const { return ChatChannel_; }
  const irc::ChatUserList& Users() const { return users_; }

  IrcClient* irc;
  QToolBar* ToolBar1;
  QPlainTextEdit* l_chat;
  QListWidget* l_user;
  QLineEdit* e_chat;
  QMenu* PopupMenu1;
  QMenu* PopupMenu2;
  QAction* Verbinden1;
  QAction* Verbindungunterbrechen1;
  QAction* Chatabspeichern1;
  QAction* Schlieen1;
  QAction* NickNamendern1;
  QAction* DebugAusgaben1;
  QAction* QueryFensteranzeigen1;
  QAction* IRCFarbcodeHilfeFensteranzeigen1;
  QAction* PlayerFensteranzeigen1;
  QAction* Queryffnen1;
  QAction* PrivateNachrichtschreiben1;
  QAction* Whois1;
  QAction* FettSteuerzeichen1;
  QAction* UnterstreichenSteuerzeichen1;
  QAction* FarbeSteuerzeichen1;

 signals:
  void PlayerWindowRequested();
  void QueryWindowRequested();
  // A private message from nick.
  void QueryMessage(const QByteArray& nick, const QByteArray& text);
  // The user opened a query with nick ("Query öffnen...").
  void QueryOpened(const QByteArray& nick, const QByteArray& text);
  // Show the colour-code help window with its top-left corner at topLeft.
  void ColorCodeHelpRequested(const QPoint& topLeft);
  // A line was sent: the colour-code help window goes away.
  void ColorCodeHelpDismissed();
  // A link in the chat was clicked.
  void LinkOpened(const QByteArray& address);
  // Another user's channel line named the user's nick while this window
  // was not active: who, where ("<nick> in <channel>") and the line's text.
  void Highlighted(const QString& summary, const QString& text);
  // The window became the active one: the user has seen what it shows.
  void Activated();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void BuildControls();
  void AssignEngineEvents();
  void Apply(const irc::ChatReaction& reaction);
  void ChannelMessage(const QByteArray& channel, const QByteArray& nick, const QByteArray& content);
  void AppendToInput(char control);
  void CaretToEnd();
  // The selected user without its status character; none when no entry is
  // selected.
  std::optional<QByteArray> SelectedUser() const;
  void Verbinden1Click();
  void Verbindungunterbrechen1Click();
  void Chatabspeichern1Click();
  void NickNamendern1Click();
  void IRCFarbcodeHilfeFensteranzeigen1Click();
  void Queryffnen1Click();
  void PrivateNachrichtschreiben1Click();
  void Whois1Click();
  void ExecuteInput(const QByteArray& line);
  bool e_chatKeyPress(const QKeyEvent& key);
  bool e_chatKeyDown(const QKeyEvent& key);
  bool CompleteNick(const QKeyEvent& key);

  QByteArray ChatChannel_;
  QByteArray LastInput;
  irc::ChatUserList users_;
  irc::NickCompletion nickCompletion_;
  bool highlight_ = true;  // mark and report lines naming the user
  bool shownBefore_ = false;
  bool storedPlace_ = false;  // kvconfig.ini holds the window's last place
  std::unique_ptr<irc::ChatDocumentWriter> writer_;  // writes l_chat
};

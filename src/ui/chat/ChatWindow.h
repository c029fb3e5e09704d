// ChatWindow: the chat window for the station's channel. It owns the IRC
// engine `irc`, writes what the engine reports as coloured lines into the
// read-only view chatView, keeps the channel's user list userList and sends what
// is typed into inputLine to the channel. A top-level window of its own (own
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
}  // namespace irc

class ChatWindow : public QMainWindow {
  Q_OBJECT

 public:
  // playerName: the player's name for the caption ("Chat - " + name).
  explicit ChatWindow(const QByteArray& playerName, QWidget* parent = nullptr);
  // Parts an open connection, drops it and writes the chat settings.
  ~ChatWindow() override;

  // Reads the server, port, channel, SOCKS, TLS and login settings; they apply at the
  // next connect, the channel at once.
  void loadChatSettings();
  // Writes one line, time prefix and formatting codes applied; a
  // highlighted line is marked.
  void addChatLine(const QByteArray& text, bool highlighted = false);
  // Writes the view as RTF to chosen (".rtf" appended unless present); a
  // failure is shown in a message box. Returns whether it was written.
  bool saveChat(const QString& chosen);

  const QByteArray& chatChannel() const { return chatChannel_; }
  const irc::ChatUserList& users() const { return users_; }

  IrcClient* irc;
  QToolBar* toolBar;
  QPlainTextEdit* chatView;
  QListWidget* userList;
  QLineEdit* inputLine;
  QMenu* chatMenu;
  QMenu* userMenu;
  QAction* connectAction;
  QAction* disconnectAction;
  QAction* saveChatAction;
  QAction* closeAction;
  QAction* changeNickAction;
  QAction* debugOutputAction;
  QAction* showQueryWindowAction;
  QAction* showColourCodeHelpAction;
  QAction* showPlayerWindowAction;
  QAction* openQueryAction;
  QAction* privateMessageAction;
  QAction* whoisAction;
  QAction* boldCodeAction;
  QAction* underlineCodeAction;
  QAction* colourCodeAction;

 signals:
  void playerWindowRequested();
  void queryWindowRequested();
  // A private message from nick.
  void queryMessage(const QByteArray& nick, const QByteArray& text);
  // The user opened a query with nick ("Query öffnen...").
  void queryOpened(const QByteArray& nick, const QByteArray& text);
  // Show the colour-code help window with its top-left corner at topLeft.
  void colorCodeHelpRequested(const QPoint& topLeft);
  // A line was sent: the colour-code help window goes away.
  void colorCodeHelpDismissed();
  // A link in the chat was clicked.
  void linkOpened(const QByteArray& address);
  // Another user's channel line named the user's nick while this window
  // was not active: who, where ("<nick> in <channel>") and the line's text.
  void highlighted(const QString& summary, const QString& text);
  // The window became the active one: the user has seen what it shows.
  void activated();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void buildToolBar();
  void buildControls();
  void assignEngineEvents();
  void apply(const irc::ChatReaction& reaction);
  void channelMessage(const QByteArray& channel, const QByteArray& nick, const QByteArray& content);
  void appendToInput(char control);
  void caretToEnd();
  // The selected user without its status character; none when no entry is
  // selected.
  std::optional<QByteArray> selectedUser() const;
  void connectToChat();
  void disconnectFromChat();
  void onSaveChatTriggered();
  void onChangeNickTriggered();
  void onColourCodeHelpTriggered();
  void onOpenQueryTriggered();
  void onPrivateMessageTriggered();
  void onWhoisTriggered();
  void executeInput(const QByteArray& line);
  bool onInputKeyPress(const QKeyEvent& key);
  bool onInputKeyDown(const QKeyEvent& key);
  bool completeNick(const QKeyEvent& key);

  QByteArray chatChannel_;
  QByteArray lastInput_;
  irc::ChatUserList users_;
  irc::NickCompletion nickCompletion_;
  bool highlight_ = true;  // mark and report lines naming the user
  bool shownBefore_ = false;
  bool storedPlace_ = false;                         // kvconfig.ini holds the window's last place
  std::unique_ptr<irc::ChatDocumentWriter> writer_;  // writes chatView
};

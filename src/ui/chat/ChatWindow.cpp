/*
 * Builds the chat main window around an IrcClient: a read-only log, a user list and an input line.
 * The ChatLines functions turn client callbacks into ChatReaction values, and apply writes their
 * lines, edits the user list and may join the chat channel. Keys typed in the input line pass
 * through eventFilter to nick completion, line recall or executeInput, whose steps go back to the
 * client. Settings are read at construction and written back in the destructor; closing only hides
 * the window.
 */
#include "ChatWindow.h"

#include <pwd.h>
#include <unistd.h>

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QSysInfo>
#include <QToolBar>

#include "ChatInput.h"
#include "ChatLines.h"
#include "Config.h"
#include "DisplayText.h"
#include "IrcClient.h"
#include "IrcFormatting.h"
#include "MessageBox.h"
#include "ProgramFolder.h"
#include "RtfWriter.h"
#include "TlsSocket.h"
#include "ViewLinks.h"
#include "WindowPlacement.h"

namespace L = irc::ChatLines;

namespace {

constexpr int kChatWidth = 798;
constexpr int kChatHeight = 408;
// The part reason sent from the destructor when still connected.
const QByteArray kShutdownReason = "-- daVozazu Chat System --";
// The server lives only in kvconfig.ini: the station (or the user) sets it.
const QByteArray kNoServerLine = "*** Kein Chat-Server eingestellt (kvconfig.ini, Abschnitt [Chat], Server=...).";

// Why no encrypted connection came about, in words the user can act on.
QByteArray tlsFailureLine(quint16 error, const QByteArray& reason) {
  // Three phrases: one for kTlsCertificateRejected, one for kTlsSessionBroken and one for every
  // other code; the reason follows in parentheses.
  const QByteArray what = error == kTlsCertificateRejected ? "Das Zertifikat des Servers wurde abgelehnt"
                          : error == kTlsSessionBroken     ? "Die verschl\xc3\xbcsselte Verbindung ist gest\xc3\xb6rt"
                                                           : "Keine verschl\xc3\xbcsselte Verbindung m\xc3\xb6glich";
  return "*** TLS: " + what + " (" + reason + ").";
}

// Verdana 11 pixels high; the desktop's sans-serif font of the same height
// where Verdana is not installed.
QFont chatFont() {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(11);
  // QFontInfo names the family that was actually matched, so a different name means Verdana is not
  // there.
  if (QFontInfo(font).family() != font.family()) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
  }
  return font;
}

void setBase(QWidget* control, const QColor& colour) {
  QPalette palette = control->palette();
  // The text is set to black along with the base, so it stays readable on the fixed light colours
  // whatever the desktop palette.
  palette.setColor(QPalette::Base, colour);
  palette.setColor(QPalette::Text, Qt::black);
  control->setPalette(palette);
}

QByteArray loginName() {
  // The name of the effective user, or empty when the password database has no entry for it.
  const passwd* entry = getpwuid(geteuid());
  return entry ? QByteArray(entry->pw_name) : QByteArray();
}

QAction* menuItem(QMenu* menu, const char* name, const QString& caption, const QString& hint = {}) {
  // Captions are only labels: no shortcut is set, and the control keys they name are handled in
  // onInputKeyPress. A tooltip and status tip are set only when a hint is given.
  QAction* action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  if (!hint.isEmpty()) {
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  return action;
}

}  // namespace

ChatWindow::ChatWindow(const QByteArray& playerName, QWidget* parent) : QMainWindow(parent), irc(new IrcClient(this)) {
  setObjectName(QStringLiteral("f_chat"));
  setWindowTitle(QStringLiteral("Chat"));
  // Closing this window does not count towards quitting the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(kChatWidth, kChatHeight);
  // Centred early, so that x() and y() give a fallback position for the stored place below.
  centreOnScreen(this);

  // Client defaults; loadChatSettings below replaces the port and sets the server.
  irc->identServer = true;
  irc->replyToPing = true;
  irc->replyToCtcp = true;
  irc->ircPort = defaults::kChatPort;
  irc->ircNick = "davozazu";
  irc->ircName = "kvpl";
  irc->ircUser = "kvplusr";
  irc->versionReply = "Daveda - v2.0";

  // The toolbar forwards to the menu actions, and the client callbacks read debugOutputAction, so
  // the menus are built first.
  buildMenus();
  buildToolBar();
  buildControls();
  assignEngineEvents();

  loadChatSettings();
  const ProgramSettings config(ProgramFolder::path());
  storedPlace_ = config.hasChatPlace();
  // The stored place and size are read with the current, centred values passed in.
  move(config.chX(x()), config.chY(y()));
  resize(config.chBreit(width()), config.chHoch(height()));
  // A stored nick wins; otherwise one is made from the login name and the host name.
  irc->ircNick =
      config.chatNick().value_or(irc::firstStartNick(loginName(), QSysInfo::machineHostName().toLocal8Bit()));
  setWindowTitle(windowTitle() + QStringLiteral(" - ") + displayText(playerName));
  lastInput_.clear();
  chatView->setMaximumBlockCount(0);  // never trimmed
  addChatLine(L::banner());
  irc->loaded();
}

ChatWindow::~ChatWindow() {
  // Parts and disconnects only when connected; the settings are written either way.
  if (irc->connected()) {
    irc->part(chatChannel_, kShutdownReason);
    addChatLine("*** Unterbreche Verbidung zu IRC...");
    irc->disconnectFromServer(true, {});
  }
  // Each setting on its own: one the file refuses leaves the others written.
  ProgramSettings config(ProgramFolder::path());
  // Only logs a refused setting, with the file's error string.
  const auto check = [&config](bool written, const char* what) {
    if (!written) qWarning("Chat setting %s not written: %s", what, qPrintable(config.errorString()));
  };
  check(config.setChatNick(irc->ircNick), "Nick");
  check(config.setChatChannel(chatChannel_), "Channel");
  check(config.setChatServer(irc->ircServer), "Server");
  check(config.setChatPort(irc->ircPort), "Port");
  // The geometry goes in the order x, y, height, width.
  check(config.setChatGeometry(x(), y(), height(), width()), "Ch_x/Ch_y/Ch_hoch/Ch_breit");
}

void ChatWindow::loadChatSettings() {
  // Loads everything the connection needs, including the SOCKS proxy, TLS and the SASL login.
  // highlight_ decides whether a message naming the user is marked and signalled.
  const ProgramSettings config(ProgramFolder::path());
  chatChannel_ = config.chatChannel();
  irc->ircServer = config.chatServer();
  irc->ircPort = config.chatPort();
  irc->socksServer = config.socksServer();
  irc->socksPort = config.socksPort();
  irc->socksPassword = config.socksPassword();
  irc->useTls = config.chatTls();
  irc->saslAccount = config.saslAccount();
  irc->saslPassword = config.saslPassword();
  highlight_ = config.chatHighlight();
}

void ChatWindow::buildMenus() {
  QMenu* chat = menuBar()->addMenu(QStringLiteral("Chat"));
  connectAction = menuItem(chat, "Verbinden1", QStringLiteral("Verbinden"));
  disconnectAction = menuItem(chat, "Verbindungunterbrechen1", QStringLiteral("Verbindung unterbrechen"));
  chat->addSeparator();
  saveChatAction = menuItem(chat, "Chatabspeichern1", QStringLiteral("Chat abspeichern"),
                            QStringLiteral("Den Inhalt des Fensters in einer RTF-Datei speichern..."));
  chat->addSeparator();
  closeAction = menuItem(chat, "Schlieen1", QStringLiteral("Schließen"));

  QMenu* settings = menuBar()->addMenu(QStringLiteral("Einstellungen"));
  changeNickAction = menuItem(settings, "NickNamendern1", QStringLiteral("Nick-Name ändern"));
  settings->addSeparator();
  debugOutputAction = menuItem(settings, "DebugAusgaben1", QStringLiteral("Debug-Ausgaben"));
  debugOutputAction->setCheckable(true);

  QMenu* windows = menuBar()->addMenu(QStringLiteral("Fenster"));
  showQueryWindowAction = menuItem(windows, "QueryFensteranzeigen1", QStringLiteral("Query-Fenster anzeigen"));
  showColourCodeHelpAction =
      menuItem(windows, "IRCFarbcodeHilfeFensteranzeigen1", QStringLiteral("IRC-Farbcode-Hilfe-Fenster anzeigen"));
  windows->addSeparator();
  showPlayerWindowAction = menuItem(windows, "PlayerFensteranzeigen1", QStringLiteral("Player-Fenster anzeigen"));

  // The two popup menus belong to the input line and the user list, not to the menu bar.
  chatMenu = new QMenu(this);
  boldCodeAction = menuItem(chatMenu, "FettSteuerzeichen1", QStringLiteral("Fett-Steuerzeichen (STRG + B)"));
  underlineCodeAction =
      menuItem(chatMenu, "UnterstreichenSteuerzeichen1", QStringLiteral("Unterstreichen-Steuerzeichen (STRG + U)"));
  chatMenu->addSeparator();
  colourCodeAction = menuItem(chatMenu, "FarbeSteuerzeichen1", QStringLiteral("Farbe-Steuerzeichen (STRG + K)"));

  userMenu = new QMenu(this);
  openQueryAction = menuItem(userMenu, "Queryffnen1", QStringLiteral("Query öffnen..."));
  // The default action, shown bold, matches what a double click on a name does.
  userMenu->setDefaultAction(openQueryAction);
  privateMessageAction = menuItem(userMenu, "PrivateNachrichtschreiben1",
                                  QStringLiteral("Einzelne Private Nachricht schreiben... (STRG + Q)"));
  userMenu->addSeparator();
  whoisAction = menuItem(userMenu, "Whois1", QStringLiteral("Who is... (STRG + W)"));

  connect(connectAction, &QAction::triggered, this, &ChatWindow::connectToChat);
  connect(disconnectAction, &QAction::triggered, this, &ChatWindow::disconnectFromChat);
  connect(saveChatAction, &QAction::triggered, this, &ChatWindow::onSaveChatTriggered);
  // Close only hides the window, as closeEvent does.
  connect(closeAction, &QAction::triggered, this, &QWidget::hide);
  connect(changeNickAction, &QAction::triggered, this, &ChatWindow::onChangeNickTriggered);
  connect(showQueryWindowAction, &QAction::triggered, this, &ChatWindow::queryWindowRequested);
  connect(showColourCodeHelpAction, &QAction::triggered, this, &ChatWindow::onColourCodeHelpTriggered);
  connect(showPlayerWindowAction, &QAction::triggered, this, &ChatWindow::playerWindowRequested);
  connect(boldCodeAction, &QAction::triggered, this, [this] { appendToInput(irc::kBold); });
  connect(underlineCodeAction, &QAction::triggered, this, [this] { appendToInput(irc::kUnderline); });
  connect(colourCodeAction, &QAction::triggered, this, [this] { appendToInput(irc::kColor); });
  connect(openQueryAction, &QAction::triggered, this, &ChatWindow::onOpenQueryTriggered);
  connect(privateMessageAction, &QAction::triggered, this, &ChatWindow::onPrivateMessageTriggered);
  connect(whoisAction, &QAction::triggered, this, &ChatWindow::onWhoisTriggered);
}

void ChatWindow::buildToolBar() {
  toolBar = addToolBar(QStringLiteral("ToolBar1"));
  toolBar->setObjectName(QStringLiteral("ToolBar1"));
  toolBar->setMovable(false);
  toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Each button triggers a menu action, so button and menu item share one slot; this needs the
  // actions made by buildMenus.
  const auto button = [this](const char* name, const QString& caption, const QString& hint, QStyle::StandardPixmap icon,
                             QAction* item) {
    QAction* action = toolBar->addAction(style()->standardIcon(icon), caption);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, item, &QAction::trigger);
  };
  button("ToolButton1", QStringLiteral("Verbinden"), QStringLiteral("Verbindung zum IRC Server aufbauen"),
         QStyle::SP_DialogYesButton, connectAction);
  button("ToolButton2", QStringLiteral("Verbindung unterbrechen"), QStringLiteral("Verbindung zu IRC beenden"),
         QStyle::SP_DialogNoButton, disconnectAction);
  toolBar->addSeparator();
  button("ToolButton4", QStringLiteral("Query-Fenster anzeigen"), QStringLiteral("Query-Fenster anzeigen"),
         QStyle::SP_FileDialogDetailedView, showQueryWindowAction);
  toolBar->addSeparator();
  button("ToolButton6", QStringLiteral("Player-Fenster anzeigen"), QStringLiteral("daVozazu Hauptfenster anzeigen"),
         QStyle::SP_MediaPlay, showPlayerWindowAction);
}

void ChatWindow::buildControls() {
  const QFont font = chatFont();
  chatView = new QPlainTextEdit;
  chatView->setObjectName(QStringLiteral("l_chat"));
  chatView->setAccessibleName(QStringLiteral("Chat"));
  chatView->setReadOnly(true);
  chatView->setUndoRedoEnabled(false);
  chatView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  chatView->setFont(font);
  setBase(chatView, QColor(166, 202, 240));
  // The lines of one frame are written as one block and scrolled to once: a
  // burst of lines costs no layout for lines never shown.
  openLinksOnClick(chatView, [this](const QString& address) { emit linkOpened(address.toUtf8()); });
  // The callback runs after each write and keeps the newest line in view.
  writer_ = std::make_unique<irc::ChatDocumentWriter>(*chatView->document(), [this] {
    chatView->moveCursor(QTextCursor::End);
    chatView->ensureCursorVisible();
  });

  userList = new QListWidget;
  userList->setObjectName(QStringLiteral("l_user"));
  userList->setAccessibleName(QStringLiteral("Benutzer"));
  userList->setContextMenuPolicy(Qt::CustomContextMenu);
  setBase(userList, QColor(255, 251, 240));
  // A list reports the menu position in viewport coordinates, hence the mapping through the
  // viewport.
  connect(userList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { userMenu->popup(userList->viewport()->mapToGlobal(at)); });
  connect(userList, &QListWidget::itemDoubleClicked, this, &ChatWindow::onOpenQueryTriggered);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  splitter->setHandleWidth(4);
  splitter->addWidget(chatView);
  splitter->addWidget(userList);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  // The list starts 121 pixels wide; only the chat view grows with the window.
  splitter->setSizes({width() - 125, 121});

  inputLine = new QLineEdit;
  inputLine->setObjectName(QStringLiteral("e_chat"));
  inputLine->setAccessibleName(QStringLiteral("Eingabe"));
  inputLine->setFont(font);
  setBase(inputLine, QColor(192, 220, 192));
  inputLine->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(inputLine, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { chatMenu->popup(inputLine->mapToGlobal(at)); });
  // Key presses in the line go to eventFilter first.
  inputLine->installEventFilter(this);

  auto* codePanel = new QWidget;
  codePanel->setObjectName(QStringLiteral("Panel1"));
  auto* panelLayout = new QHBoxLayout(codePanel);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  panelLayout->addWidget(inputLine);

  auto* client = new QWidget;
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splitter, 1);
  layout->addWidget(codePanel);
  setCentralWidget(client);
}

void ChatWindow::assignEngineEvents() {
  irc->onConnect = [this] { apply(L::connect()); };
  irc->onDisconnect = [this] { apply(L::disconnect()); };
  irc->onError = [this](AsyncSocket*, quint16 error) { apply(L::error(error)); };
  // TLS failures skip ChatLines and are written as a line at once.
  irc->onTlsError = [this](quint16 error, const QByteArray& reason) { addChatLine(tlsFailureLine(error, reason)); };
  irc->onServerError = [this](const QByteArray& text) { apply(L::serverError(text)); };
  irc->onServerPing = [this] { apply(L::serverPing()); };
  // The debug switch is read as each line arrives, so toggling it takes effect at once.
  irc->onServer = [this](const QByteArray& line) {
    apply(L::server(line, debugOutputAction->isChecked(), chatChannel_));
  };
  irc->onMotd = [this](const QByteArray& line, bool end) { apply(L::motd(line, end)); };
  irc->onNickInUse = [this](const QByteArray& nick) { apply(L::nickInUse(nick)); };
  irc->onChannelMsg = [this](const QByteArray& channel, const QByteArray& content, const QByteArray& nick,
                             const QByteArray&, const QByteArray&) { channelMessage(channel, nick, content); };
  // Private messages go to the query window through queryMessage and are not written here.
  irc->onPrivMsg = [this](const QByteArray& nick, const QByteArray&, const QByteArray&, const QByteArray& content) {
    emit queryMessage(nick, content);
  };
  irc->onNotice = [this](const QByteArray& nick, const QByteArray& content) { apply(L::notice(nick, content)); };
  irc->onJoin = [this](const QByteArray& nick, const QByteArray& host, const QByteArray& channel) {
    apply(L::join(nick, host, channel));
  };
  irc->onJoined = [this](const QByteArray& channel) { apply(L::joined(channel)); };
  irc->onPart = [this](const QByteArray& nick, const QByteArray& host, const QByteArray& channel,
                       const QByteArray& reason) { apply(L::part(nick, host, channel, reason)); };
  irc->onParted = [this](const QByteArray& channel) { apply(L::parted(channel)); };
  irc->onQuit = [this](const QByteArray& nick, const QByteArray& reason) { apply(L::quit(nick, reason)); };
  irc->onKick = [this](const QByteArray& victim, const QByteArray& nick, const QByteArray& channel,
                       const QByteArray& reason) { apply(L::kick(victim, nick, channel, reason)); };
  irc->onKicked = [this](const QByteArray& nick, const QByteArray& channel, const QByteArray& reason) {
    apply(L::kicked(nick, channel, reason));
  };
  irc->onNames = [this](const QByteArray& names, const QByteArray& channel) { apply(L::names(names, channel)); };
  irc->onNickChange = [this](const QByteArray& oldnick, const QByteArray& newnick) {
    apply(L::nickChange(oldnick, newnick));
  };
  // The client reports its own change as (new, old); swapping the two lets both kinds share
  // nickChange.
  irc->onNickChanged = [this](const QByteArray& newnick, const QByteArray& oldnick) {
    apply(L::nickChange(oldnick, newnick));
  };
  irc->onTopic = [this](const QByteArray& channel, const QByteArray& nick, const QByteArray& topic) {
    apply(L::topic(channel, nick, topic));
  };
  irc->onMode = [this](const QByteArray& nick, const QByteArray& destination, const QByteArray& mode) {
    apply(L::mode(nick, destination, mode));
  };
  irc->onList = [this](const QByteArray& channel, const QByteArray& topic, int users, bool) {
    apply(L::list(channel, topic, users));
  };
  irc->onWhois = [this](const QByteArray& info, bool end) { apply(L::whois(info, end)); };
  irc->onInvite = [this](const QByteArray& from, const QByteArray& channel) { apply(L::invite(from, channel)); };
  irc->onLoggedIn = [this](const QByteArray& account) { apply(L::loggedIn(account)); };
  irc->onLoginFailed = [this](int numeric) { apply(L::loginFailed(numeric)); };
}

void ChatWindow::channelMessage(const QByteArray& channel, const QByteArray& nick, const QByteArray& content) {
  const irc::ChatReaction reaction = L::channelMsg(nick, content, irc->currentNick());
  apply(reaction);
  // The highlighted signal fires only when the message names the user, highlighting is on and the
  // window is not active. Its body is the content passed through irc::plainText.
  if (reaction.namesUser && highlight_ && !isActiveWindow())
    emit highlighted(displayLine(nick) + QStringLiteral(" in ") + displayLine(channel),
                     irc::plainText(displayLine(content)));
}

void ChatWindow::apply(const irc::ChatReaction& reaction) {
  // Lines are marked highlighted only for a reaction that names the user while highlighting is on.
  for (const QByteArray& line : reaction.lines) addChatLine(line, reaction.namesUser && highlight_);
  if (reaction.users.clear) {
    users_.clear();
    userList->clear();
  }
  for (const QByteArray& name : reaction.users.remove) {
    // users_ gives the row of a name it held, or a negative index for one it did not, so the list
    // rows follow the order of users_.
    const int index = users_.remove(name);
    if (index >= 0) delete userList->takeItem(index);
  }
  for (const QByteArray& name : reaction.users.add) {
    auto* item = new QListWidgetItem(displayLine(name));
    item->setData(Qt::UserRole, name);
    // The raw name stays in UserRole for selectedUser; the item shows its display form.
    userList->insertItem(users_.add(name), item);
  }
  if (reaction.joinChatChannel) irc->join(chatChannel_, {});
  // Focus moves only while the window is shown.
  if (reaction.focusInput && isVisible()) inputLine->setFocus();
}

void ChatWindow::addChatLine(const QByteArray& text, bool highlighted) {
  // Each line gets a time prefix from the client's line time before it is formatted.
  writer_->append(irc::formatChatLine(irc::lineTimePrefix(irc->lineTime()), text, highlighted));
}

bool ChatWindow::saveChat(const QString& chosen) {
  // The chosen name goes through irc::rtfFileName. A failure shows that path with the writer's
  // error and returns false.
  const QString path = irc::rtfFileName(chosen);
  QString error;
  if (irc::saveChatRtf(*chatView->document(), path, &error)) return true;
  showMessageBox(this, QMessageBox::Critical, QStringLiteral("Chat"),
                 QStringLiteral("Der Chat konnte nicht in %1 gespeichert werden:\n%2").arg(path, error));
  return false;
}

void ChatWindow::connectToChat() {
  // A blank server setting writes a hint line and starts no connection.
  if (irc->ircServer.trimmed().isEmpty()) {
    addChatLine(kNoServerLine);
    return;
  }
  irc->connectToServer();
  addChatLine("*** Baue Verbindung mit IRC auf... [bitte warten]");
  chatView->setFocus();
}

void ChatWindow::disconnectFromChat() {
  irc->part(chatChannel_, "da-Vozazu Chat System");
  addChatLine("*** Unterbreche Verbindung zu IRC...");
  irc->disconnectFromServer(true, {});
}

void ChatWindow::onSaveChatTriggered() {
  // With DontConfirmOverwrite an existing file is replaced without asking; an empty answer means
  // the dialog was cancelled.
  const QString chosen = QFileDialog::getSaveFileName(this, saveChatAction->text(), {},
                                                      QStringLiteral("RTF-Dateien (*.rtf)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
  if (!chosen.isEmpty()) saveChat(chosen);
}

void ChatWindow::onChangeNickTriggered() {
  // When connected, the server's current nick is offered; otherwise the nick the next connection
  // will use.
  const QByteArray current = irc->connected() ? irc->currentNick() : irc->ircNick;
  const QString answer = QInputDialog::getText(this, QStringLiteral("Chat"), QStringLiteral("Neuer Nickname:"),
                                               QLineEdit::Normal, displayText(current));
  // Cancelling answers with the prefilled nick.
  const QByteArray nick = answer.isNull() ? current : answer.toUtf8();
  // Offline, the nick is only stored for the next connection.
  if (irc->connected())
    irc->changeNick(nick);
  else
    irc->ircNick = nick;
}

void ChatWindow::onColourCodeHelpTriggered() {
  // Puts the help at the window's left edge, just below its frame: y 100 and a frame height of 440
  // give 540.
  emit colorCodeHelpRequested(QPoint(x(), y() + frameGeometry().height()));
}

std::optional<QByteArray> ChatWindow::selectedUser() const {
  const QListWidgetItem* item = userList->currentItem();
  // A current item that is not selected counts as no selection.
  if (!item || !item->isSelected()) return std::nullopt;
  // The name stored in UserRole, passed through irc::stripNickPrefix.
  return irc::stripNickPrefix(item->data(Qt::UserRole).toByteArray());
}

void ChatWindow::onOpenQueryTriggered() {
  if (const auto nick = selectedUser())
    emit queryOpened(*nick, "Querry ge\xc3\xb6"
                            "ffnet!");
}

void ChatWindow::onPrivateMessageTriggered() {
  const auto nick = selectedUser();
  if (!nick) return;
  // The text already typed is kept after the /msg prefix.
  inputLine->setText(QStringLiteral("/msg ") + displayLine(*nick) + u' ' + inputLine->text());
  inputLine->setFocus();
  caretToEnd();
}

void ChatWindow::onWhoisTriggered() {
  const auto nick = selectedUser();
  if (!nick) return;
  inputLine->setText(QStringLiteral("/whois ") + displayLine(*nick));
  inputLine->setFocus();
  caretToEnd();
}

void ChatWindow::appendToInput(char control) {
  // The control character goes at the end, not at the caret.
  inputLine->setText(inputLine->text() + QLatin1Char(control));
  caretToEnd();
}

void ChatWindow::caretToEnd() { inputLine->setCursorPosition(int(inputLine->text().size())); }

void ChatWindow::executeInput(const QByteArray& line) {
  // The own nick comes from the server: decoded on its own for the echo.
  const irc::InputResult result =
      irc::executeInput(line, {irc->connected(), chatChannel_, displayText(irc->currentNick()).toUtf8()});
  // The input may switch the channel; the steps then run in their given order.
  if (result.chatChannel) chatChannel_ = *result.chatChannel;
  for (const irc::InputStep& step : result.steps) {
    switch (step.kind) {
      case irc::InputStep::Write: addChatLine(step.first); break;
      case irc::InputStep::SendLine: irc->sendLine(step.first); break;
      case irc::InputStep::PrivMsg: irc->privMsg(step.first, step.second); break;
      case irc::InputStep::ChangeNick: irc->changeNick(step.first); break;
      case irc::InputStep::Whois: irc->whois(step.first, {}); break;
      case irc::InputStep::Join: irc->join(step.first, {}); break;
      case irc::InputStep::Part: irc->part(step.first, {}); break;
    }
  }
}

// Character keys; the line edit's own meaning of these keys (Ctrl+K, Ctrl+U
// and Ctrl+W delete text there) never runs. Returns whether the key was
// used up.
bool ChatWindow::onInputKeyPress(const QKeyEvent& key) {
  const bool control = key.modifiers() & Qt::ControlModifier;
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
    // An empty line is left to the line edit.
    if (inputLine->text().isEmpty()) return false;
    // Typed text leaves as UTF-8; the echo shows those bytes.
    const QByteArray line = inputLine->text().toUtf8();
    executeInput(line);
    // Stored for recall with Up only after it has run.
    lastInput_ = line;
    inputLine->clear();
    emit colorCodeHelpDismissed();
  } else if (control && key.key() == Qt::Key_K) {
    appendToInput(irc::kColor);
    onColourCodeHelpTriggered();
    // The window and the input line take the focus back after the help request, so typing goes on
    // in the chat.
    activateWindow();
    inputLine->setFocus();
    caretToEnd();
  } else if (control && key.key() == Qt::Key_B) {
    appendToInput(irc::kBold);
  } else if (control && key.key() == Qt::Key_U) {
    appendToInput(irc::kUnderline);
  } else if (control && key.key() == Qt::Key_Q) {
    onPrivateMessageTriggered();
  } else if (control && key.key() == Qt::Key_W) {
    onWhoisTriggered();
  } else {
    // Other keys go on to the line edit's own handling.
    return false;
  }
  return true;
}

// Up brings the last line back; there is no older history.
bool ChatWindow::onInputKeyDown(const QKeyEvent& key) {
  // Only a bare Up counts; the keypad flag on its own is ignored.
  if (key.key() != Qt::Key_Up || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  // lastInput_ holds the UTF-8 bytes that were run; they are shown again through displayText.
  inputLine->setText(displayText(lastInput_));
  caretToEnd();
  return true;
}

// Tab completes the nick before the caret; where there is nothing to
// complete it moves the focus on as usual.
bool ChatWindow::completeNick(const QKeyEvent& key) {
  if (key.key() != Qt::Key_Tab || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  const auto line = nickCompletion_.complete({inputLine->text(), inputLine->cursorPosition()}, users_.names());
  // With nothing to complete, false lets the Tab go on and move the focus.
  if (!line) return false;
  inputLine->setText(line->text);
  inputLine->setCursorPosition(line->caret);
  return true;
}

bool ChatWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses in the input line are handled here.
  if (watched != inputLine || event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const auto& key = static_cast<const QKeyEvent&>(*event);
  // The first handler that uses the key wins; a key that none uses goes on to the line edit.
  return completeNick(key) || onInputKeyDown(key) || onInputKeyPress(key);
}

void ChatWindow::showEvent(QShowEvent* event) {
  // The placement is settled only once, at the first show.
  if (!shownBefore_) {
    shownBefore_ = true;
    // A place the user left the window at is kept; the first start, or a
    // place on a screen that is gone, gets the middle of the screen.
    if (!storedPlace_ || !QGuiApplication::screenAt(geometry().center())) centreOnScreen(this);
  }
  QMainWindow::showEvent(event);
}

void ChatWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Emitted each time the window becomes the active one.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) emit activated();
}

void ChatWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the close and hiding keeps the window, its connection and its log alive.
  event->ignore();
  hide();
}

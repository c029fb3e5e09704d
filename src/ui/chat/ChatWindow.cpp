#include "ChatWindow.h"

#include <pwd.h>
#include <unistd.h>

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QGuiApplication>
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
#include "IrcFormatting.h"
#include "MessageBox.h"
#include "ProgramFolder.h"
#include "RtfWriter.h"
#include "TlsSocket.h"
#include "ViewLinks.h"
#include "WindowPlacement.h"
#include "IrcClient.h"

namespace L = irc::ChatLines;

namespace {

constexpr int kChatWidth = 798;
constexpr int kChatHeight = 408;
const QByteArray kShutdownReason = "-- daVozazu Chat System --";
// The server lives only in kvconfig.ini: the station (or the user) sets it.
const QByteArray kNoServerLine = "*** Kein Chat-Server eingestellt (kvconfig.ini, Abschnitt [Chat], Server=...).";

// Why no encrypted connection came about, in words the user can act on.
QByteArray TlsFailureLine(quint16 error, const QByteArray& reason) {
  const QByteArray what = error == kTlsCertificateRejected
                              ? "Das Zertifikat des Servers wurde abgelehnt"
                          : error == kTlsSessionBroken ? "Die verschl\xc3\xbcsselte Verbindung ist gest\xc3\xb6rt"
                                                       : "Keine verschl\xc3\xbcsselte Verbindung m\xc3\xb6glich";
  return "*** TLS: " + what + " (" + reason + ").";
}

// Verdana 11 pixels high; the desktop's sans-serif font of the same height
// where Verdana is not installed.
QFont ChatFont() {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(11);
  if (QFontInfo(font).family() != font.family()) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
  }
  return font;
}

void SetBase(QWidget* control, const QColor& colour) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::Base, colour);
  palette.setColor(QPalette::Text, Qt::black);
  control->setPalette(palette);
}

QByteArray LoginName() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? QByteArray(entry->pw_name) : QByteArray();
}

QAction* MenuItem(QMenu* menu, const char* name, const QString& caption, const QString& hint = {}) {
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
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(kChatWidth, kChatHeight);
  CentreOnScreen(this);

  irc->IdentServer = true;
  irc->ReplyToPing = true;
  irc->ReplyToCTCP = true;
  irc->IrcPort = defaults::kChatPort;
  irc->IrcNick = "davozazu";
  irc->IrcName = "kvpl";
  irc->IrcUser = "kvplusr";
  irc->VersionReply = "Daveda - v2.0";

  BuildMenus();
  BuildToolBar();
  BuildControls();
  AssignEngineEvents();

  LoadChatSettings();
  const ProgramSettings config(ProgramFolder::path());
  storedPlace_ = config.hasChatPlace();
  move(config.chX(x()), config.chY(y()));
  resize(config.chBreit(width()), config.chHoch(height()));
  irc->IrcNick = config.chatNick().value_or(
      irc::FirstStartNick(LoginName(), QSysInfo::machineHostName().toLocal8Bit()));
  setWindowTitle(windowTitle() + QStringLiteral(" - ") + displayText(playerName));
  LastInput.clear();
  l_chat->setMaximumBlockCount(0);  // never trimmed
  AddChatLine(L::Banner());
  irc->Loaded();
}

ChatWindow::~ChatWindow() {
  if (irc->Connected()) {
    irc->Part(ChatChannel_, kShutdownReason);
    AddChatLine("*** Unterbreche Verbidung zu IRC...");
    irc->Disconnect(true, {});
  }
  // Each setting on its own: one the file refuses leaves the others written.
  ProgramSettings config(ProgramFolder::path());
  const auto check = [&config](bool written, const char* what) {
    if (!written) qWarning("Chat setting %s not written: %s", what, qPrintable(config.errorString()));
  };
  check(config.setChatNick(irc->IrcNick), "Nick");
  check(config.setChatChannel(ChatChannel_), "Channel");
  check(config.setChatServer(irc->IrcServer), "Server");
  check(config.setChatPort(irc->IrcPort), "Port");
  check(config.setChatGeometry(x(), y(), height(), width()), "Ch_x/Ch_y/Ch_hoch/Ch_breit");
}

void ChatWindow::LoadChatSettings() {
  const ProgramSettings config(ProgramFolder::path());
  ChatChannel_ = config.chatChannel();
  irc->IrcServer = config.chatServer();
  irc->IrcPort = config.chatPort();
  irc->SocksServer = config.socksServer();
  irc->socksPort = config.socksPort();
  irc->SocksPassword = config.socksPassword();
  irc->UseTls = config.chatTls();
  irc->SaslAccount = config.saslAccount();
  irc->SaslPassword = config.saslPassword();
  highlight_ = config.chatHighlight();
}

void ChatWindow::BuildMenus() {
  QMenu* chat = menuBar()->addMenu(QStringLiteral("Chat"));
  Verbinden1 = MenuItem(chat, "Verbinden1", QStringLiteral("Verbinden"));
  Verbindungunterbrechen1 = MenuItem(chat, "Verbindungunterbrechen1", QStringLiteral("Verbindung unterbrechen"));
  chat->addSeparator();
  Chatabspeichern1 = MenuItem(chat, "Chatabspeichern1", QStringLiteral("Chat abspeichern"),
                              QStringLiteral("Den Inhalt des Fensters in einer RTF-Datei speichern..."));
  chat->addSeparator();
  Schlieen1 = MenuItem(chat, "Schlieen1", QStringLiteral("Schließen"));

  QMenu* settings = menuBar()->addMenu(QStringLiteral("Einstellungen"));
  NickNamendern1 = MenuItem(settings, "NickNamendern1", QStringLiteral("Nick-Name ändern"));
  settings->addSeparator();
  DebugAusgaben1 = MenuItem(settings, "DebugAusgaben1", QStringLiteral("Debug-Ausgaben"));
  DebugAusgaben1->setCheckable(true);

  QMenu* windows = menuBar()->addMenu(QStringLiteral("Fenster"));
  QueryFensteranzeigen1 = MenuItem(windows, "QueryFensteranzeigen1", QStringLiteral("Query-Fenster anzeigen"));
  IRCFarbcodeHilfeFensteranzeigen1 = MenuItem(windows, "IRCFarbcodeHilfeFensteranzeigen1",
                                              QStringLiteral("IRC-Farbcode-Hilfe-Fenster anzeigen"));
  windows->addSeparator();
  PlayerFensteranzeigen1 = MenuItem(windows, "PlayerFensteranzeigen1", QStringLiteral("Player-Fenster anzeigen"));

  PopupMenu1 = new QMenu(this);
  FettSteuerzeichen1 = MenuItem(PopupMenu1, "FettSteuerzeichen1", QStringLiteral("Fett-Steuerzeichen (STRG + B)"));
  UnterstreichenSteuerzeichen1 = MenuItem(PopupMenu1, "UnterstreichenSteuerzeichen1",
                                          QStringLiteral("Unterstreichen-Steuerzeichen (STRG + U)"));
  PopupMenu1->addSeparator();
  FarbeSteuerzeichen1 = MenuItem(PopupMenu1, "FarbeSteuerzeichen1", QStringLiteral("Farbe-Steuerzeichen (STRG + K)"));

  PopupMenu2 = new QMenu(this);
  Queryffnen1 = MenuItem(PopupMenu2, "Queryffnen1", QStringLiteral("Query öffnen..."));
  PopupMenu2->setDefaultAction(Queryffnen1);
  PrivateNachrichtschreiben1 = MenuItem(PopupMenu2, "PrivateNachrichtschreiben1",
                                        QStringLiteral("Einzelne Private Nachricht schreiben... (STRG + Q)"));
  PopupMenu2->addSeparator();
  Whois1 = MenuItem(PopupMenu2, "Whois1", QStringLiteral("Who is... (STRG + W)"));

  connect(Verbinden1, &QAction::triggered, this, &ChatWindow::Verbinden1Click);
  connect(Verbindungunterbrechen1, &QAction::triggered, this, &ChatWindow::Verbindungunterbrechen1Click);
  connect(Chatabspeichern1, &QAction::triggered, this, &ChatWindow::Chatabspeichern1Click);
  connect(Schlieen1, &QAction::triggered, this, &QWidget::hide);
  connect(NickNamendern1, &QAction::triggered, this, &ChatWindow::NickNamendern1Click);
  connect(QueryFensteranzeigen1, &QAction::triggered, this, &ChatWindow::QueryWindowRequested);
  connect(IRCFarbcodeHilfeFensteranzeigen1, &QAction::triggered, this,
          &ChatWindow::IRCFarbcodeHilfeFensteranzeigen1Click);
  connect(PlayerFensteranzeigen1, &QAction::triggered, this, &ChatWindow::PlayerWindowRequested);
  connect(FettSteuerzeichen1, &QAction::triggered, this, [this] { AppendToInput(irc::kBold); });
  connect(UnterstreichenSteuerzeichen1, &QAction::triggered, this, [this] { AppendToInput(irc::kUnderline); });
  connect(FarbeSteuerzeichen1, &QAction::triggered, this, [this] { AppendToInput(irc::kColor); });
  connect(Queryffnen1, &QAction::triggered, this, &ChatWindow::Queryffnen1Click);
  connect(PrivateNachrichtschreiben1, &QAction::triggered, this, &ChatWindow::PrivateNachrichtschreiben1Click);
  connect(Whois1, &QAction::triggered, this, &ChatWindow::Whois1Click);
}

void ChatWindow::BuildToolBar() {
  ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const auto button = [this](const char* name, const QString& caption, const QString& hint,
                              QStyle::StandardPixmap icon, QAction* item) {
    QAction* action = ToolBar1->addAction(style()->standardIcon(icon), caption);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, item, &QAction::trigger);
  };
  button("ToolButton1", QStringLiteral("Verbinden"), QStringLiteral("Verbindung zum IRC Server aufbauen"),
         QStyle::SP_DialogYesButton, Verbinden1);
  button("ToolButton2", QStringLiteral("Verbindung unterbrechen"), QStringLiteral("Verbindung zu IRC beenden"),
         QStyle::SP_DialogNoButton, Verbindungunterbrechen1);
  ToolBar1->addSeparator();
  button("ToolButton4", QStringLiteral("Query-Fenster anzeigen"), QStringLiteral("Query-Fenster anzeigen"),
         QStyle::SP_FileDialogDetailedView, QueryFensteranzeigen1);
  ToolBar1->addSeparator();
  button("ToolButton6", QStringLiteral("Player-Fenster anzeigen"), QStringLiteral("daVozazu Hauptfenster anzeigen"),
         QStyle::SP_MediaPlay, PlayerFensteranzeigen1);
}

void ChatWindow::BuildControls() {
  const QFont font = ChatFont();
  l_chat = new QPlainTextEdit;
  l_chat->setObjectName(QStringLiteral("l_chat"));
  l_chat->setAccessibleName(QStringLiteral("Chat"));
  l_chat->setReadOnly(true);
  l_chat->setUndoRedoEnabled(false);
  l_chat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  l_chat->setFont(font);
  SetBase(l_chat, QColor(166, 202, 240));
  // The lines of one frame are written as one block and scrolled to once: a
  // burst of lines costs no layout for lines never shown.
  OpenLinksOnClick(l_chat, [this](const QString& address) { emit LinkOpened(address.toUtf8()); });
  writer_ = std::make_unique<irc::ChatDocumentWriter>(*l_chat->document(), [this] {
    l_chat->moveCursor(QTextCursor::End);
    l_chat->ensureCursorVisible();
  });

  l_user = new QListWidget;
  l_user->setObjectName(QStringLiteral("l_user"));
  l_user->setAccessibleName(QStringLiteral("Benutzer"));
  l_user->setContextMenuPolicy(Qt::CustomContextMenu);
  SetBase(l_user, QColor(255, 251, 240));
  connect(l_user, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu2->popup(l_user->viewport()->mapToGlobal(at)); });
  connect(l_user, &QListWidget::itemDoubleClicked, this, &ChatWindow::Queryffnen1Click);

  auto* Splitter1 = new QSplitter(Qt::Horizontal);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(4);
  Splitter1->addWidget(l_chat);
  Splitter1->addWidget(l_user);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  Splitter1->setSizes({width() - 125, 121});

  e_chat = new QLineEdit;
  e_chat->setObjectName(QStringLiteral("e_chat"));
  e_chat->setAccessibleName(QStringLiteral("Eingabe"));
  e_chat->setFont(font);
  SetBase(e_chat, QColor(192, 220, 192));
  e_chat->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(e_chat, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(e_chat->mapToGlobal(at)); });
  e_chat->installEventFilter(this);

  auto* Panel1 = new QWidget;
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  panelLayout->addWidget(e_chat);

  auto* client = new QWidget;
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Splitter1, 1);
  layout->addWidget(Panel1);
  setCentralWidget(client);
}

void ChatWindow::AssignEngineEvents() {
  irc->OnConnect = [this] { Apply(L::Connect()); };
  irc->OnDisconnect = [this] { Apply(L::Disconnect()); };
  irc->OnError = [this](AsyncSocket*, quint16 error) { Apply(L::Error(error)); };
  irc->OnTlsError = [this](quint16 error, const QByteArray& reason) { AddChatLine(TlsFailureLine(error, reason)); };
  irc->OnServerError = [this](const QByteArray& text) { Apply(L::ServerError(text)); };
  irc->OnServerPing = [this] { Apply(L::ServerPing()); };
  irc->OnServer = [this](const QByteArray& line) {
    Apply(L::Server(line, DebugAusgaben1->isChecked(), ChatChannel_));
  };
  irc->OnMOTD = [this](const QByteArray& line, bool end) { Apply(L::Motd(line, end)); };
  irc->OnNickInUse = [this](const QByteArray& nick) { Apply(L::NickInUse(nick)); };
  irc->OnChannelMsg = [this](const QByteArray& channel, const QByteArray& content, const QByteArray& nick,
                             const QByteArray&, const QByteArray&) { ChannelMessage(channel, nick, content); };
  irc->OnPrivMsg = [this](const QByteArray& nick, const QByteArray&, const QByteArray&, const QByteArray& content) {
    emit QueryMessage(nick, content);
  };
  irc->OnNotice = [this](const QByteArray& nick, const QByteArray& content) { Apply(L::Notice(nick, content)); };
  irc->OnJoin = [this](const QByteArray& nick, const QByteArray& host, const QByteArray& channel) {
    Apply(L::Join(nick, host, channel));
  };
  irc->OnJoined = [this](const QByteArray& channel) { Apply(L::Joined(channel)); };
  irc->OnPart = [this](const QByteArray& nick, const QByteArray& host, const QByteArray& channel,
                       const QByteArray& reason) { Apply(L::Part(nick, host, channel, reason)); };
  irc->OnParted = [this](const QByteArray& channel) { Apply(L::Parted(channel)); };
  irc->OnQuit = [this](const QByteArray& nick, const QByteArray& reason) { Apply(L::Quit(nick, reason)); };
  irc->OnKick = [this](const QByteArray& victim, const QByteArray& nick, const QByteArray& channel,
                       const QByteArray& reason) { Apply(L::Kick(victim, nick, channel, reason)); };
  irc->OnKicked = [this](const QByteArray& nick, const QByteArray& channel, const QByteArray& reason) {
    Apply(L::Kicked(nick, channel, reason));
  };
  irc->OnNames = [this](const QByteArray& names, const QByteArray& channel) { Apply(L::Names(names, channel)); };
  irc->OnNickChange = [this](const QByteArray& oldnick, const QByteArray& newnick) {
    Apply(L::NickChange(oldnick, newnick));
  };
  irc->OnNickChanged = [this](const QByteArray& newnick, const QByteArray& oldnick) {
    Apply(L::NickChange(oldnick, newnick));
  };
  irc->OnTopic = [this](const QByteArray& channel, const QByteArray& nick, const QByteArray& topic) {
    Apply(L::Topic(channel, nick, topic));
  };
  irc->OnMode = [this](const QByteArray& nick, const QByteArray& destination, const QByteArray& mode) {
    Apply(L::Mode(nick, destination, mode));
  };
  irc->OnList = [this](const QByteArray& channel, const QByteArray& topic, int users, bool) {
    Apply(L::List(channel, topic, users));
  };
  irc->OnWhois = [this](const QByteArray& info, bool end) { Apply(L::Whois(info, end)); };
  irc->OnInvite = [this](const QByteArray& from, const QByteArray& channel) { Apply(L::Invite(from, channel)); };
  irc->OnLoggedIn = [this](const QByteArray& account) { Apply(L::LoggedIn(account)); };
  irc->OnLoginFailed = [this](int numeric) { Apply(L::LoginFailed(numeric)); };
}

void ChatWindow::ChannelMessage(const QByteArray& channel, const QByteArray& nick, const QByteArray& content) {
  const irc::ChatReaction reaction = L::ChannelMsg(nick, content, irc->CurrentNick());
  Apply(reaction);
  if (reaction.namesUser && highlight_ && !isActiveWindow())
    emit Highlighted(displayLine(nick) + QStringLiteral(" in ") + displayLine(channel),
                     irc::PlainText(displayLine(content)));
}

void ChatWindow::Apply(const irc::ChatReaction& reaction) {
  for (const QByteArray& line : reaction.lines) AddChatLine(line, reaction.namesUser && highlight_);
  if (reaction.users.clear) {
    users_.Clear();
    l_user->clear();
  }
  for (const QByteArray& name : reaction.users.remove) {
    const int index = users_.Remove(name);
    if (index >= 0) delete l_user->takeItem(index);
  }
  for (const QByteArray& name : reaction.users.add) {
    auto* item = new QListWidgetItem(displayLine(name));
    item->setData(Qt::UserRole, name);
    l_user->insertItem(users_.Add(name), item);
  }
  if (reaction.joinChatChannel) irc->Join(ChatChannel_, {});
  if (reaction.focusInput && isVisible()) e_chat->setFocus();
}

void ChatWindow::AddChatLine(const QByteArray& text, bool highlighted) {
  writer_->Append(irc::FormatChatLine(irc::LineTimePrefix(irc->LineTime()), text, highlighted));
}

bool ChatWindow::SaveChat(const QString& chosen) {
  const QString path = irc::RtfFileName(chosen);
  QString error;
  if (irc::SaveChatRtf(*l_chat->document(), path, &error)) return true;
  ShowMessageBox(this, QMessageBox::Critical, QStringLiteral("Chat"),
                 QStringLiteral("Der Chat konnte nicht in %1 gespeichert werden:\n%2").arg(path, error));
  return false;
}

void ChatWindow::Verbinden1Click() {
  if (irc->IrcServer.trimmed().isEmpty()) {
    AddChatLine(kNoServerLine);
    return;
  }
  irc->Connect();
  AddChatLine("*** Baue Verbindung mit IRC auf... [bitte warten]");
  l_chat->setFocus();
}

void ChatWindow::Verbindungunterbrechen1Click() {
  irc->Part(ChatChannel_, "da-Vozazu Chat System");
  AddChatLine("*** Unterbreche Verbindung zu IRC...");
  irc->Disconnect(true, {});
}

void ChatWindow::Chatabspeichern1Click() {
  const QString chosen = QFileDialog::getSaveFileName(this, Chatabspeichern1->text(), {},
                                                      QStringLiteral("RTF-Dateien (*.rtf)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
  if (!chosen.isEmpty()) SaveChat(chosen);
}

void ChatWindow::NickNamendern1Click() {
  const QByteArray current = irc->Connected() ? irc->CurrentNick() : irc->IrcNick;
  const QString answer = QInputDialog::getText(this, QStringLiteral("Chat"), QStringLiteral("Neuer Nickname:"),
                                               QLineEdit::Normal, displayText(current));
  // Cancelling answers with the prefilled nick.
  const QByteArray nick = answer.isNull() ? current : answer.toUtf8();
  if (irc->Connected())
    irc->ChangeNick(nick);
  else
    irc->IrcNick = nick;
}

void ChatWindow::IRCFarbcodeHilfeFensteranzeigen1Click() {
  emit ColorCodeHelpRequested(QPoint(x(), y() + frameGeometry().height()));
}

std::optional<QByteArray> ChatWindow::SelectedUser() const {
  const QListWidgetItem* item = l_user->currentItem();
  if (!item || !item->isSelected()) return std::nullopt;
  return irc::StripNickPrefix(item->data(Qt::UserRole).toByteArray());
}

void ChatWindow::Queryffnen1Click() {
  if (const auto nick = SelectedUser()) emit QueryOpened(*nick, "Querry ge\xc3\xb6" "ffnet!");
}

void ChatWindow::PrivateNachrichtschreiben1Click() {
  const auto nick = SelectedUser();
  if (!nick) return;
  e_chat->setText(QStringLiteral("/msg ") + displayLine(*nick) + u' ' + e_chat->text());
  e_chat->setFocus();
  CaretToEnd();
}

void ChatWindow::Whois1Click() {
  const auto nick = SelectedUser();
  if (!nick) return;
  e_chat->setText(QStringLiteral("/whois ") + displayLine(*nick));
  e_chat->setFocus();
  CaretToEnd();
}

void ChatWindow::AppendToInput(char control) {
  e_chat->setText(e_chat->text() + QLatin1Char(control));
  CaretToEnd();
}

void ChatWindow::CaretToEnd() { e_chat->setCursorPosition(int(e_chat->text().size())); }

void ChatWindow::ExecuteInput(const QByteArray& line) {
  // The own nick comes from the server: decoded on its own for the echo.
  const irc::InputResult result =
      irc::ExecuteInput(line, {irc->Connected(), ChatChannel_, displayText(irc->CurrentNick()).toUtf8()});
  if (result.chatChannel) ChatChannel_ = *result.chatChannel;
  for (const irc::InputStep& step : result.steps) {
    switch (step.kind) {
      case irc::InputStep::Write: AddChatLine(step.first); break;
      case irc::InputStep::SendLine: irc->SendLine(step.first); break;
      case irc::InputStep::PrivMsg: irc->PrivMsg(step.first, step.second); break;
      case irc::InputStep::ChangeNick: irc->ChangeNick(step.first); break;
      case irc::InputStep::Whois: irc->Whois(step.first, {}); break;
      case irc::InputStep::Join: irc->Join(step.first, {}); break;
      case irc::InputStep::Part: irc->Part(step.first, {}); break;
    }
  }
}

// Character keys; the line edit's own meaning of these keys (Ctrl+K, Ctrl+U
// and Ctrl+W delete text there) never runs. Returns whether the key was
// used up.
bool ChatWindow::e_chatKeyPress(const QKeyEvent& key) {
  const bool control = key.modifiers() & Qt::ControlModifier;
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
    if (e_chat->text().isEmpty()) return false;
    // Typed text leaves as UTF-8; the echo shows those bytes.
    const QByteArray line = e_chat->text().toUtf8();
    ExecuteInput(line);
    LastInput = line;
    e_chat->clear();
    emit ColorCodeHelpDismissed();
  } else if (control && key.key() == Qt::Key_K) {
    AppendToInput(irc::kColor);
    IRCFarbcodeHilfeFensteranzeigen1Click();
    activateWindow();
    e_chat->setFocus();
    CaretToEnd();
  } else if (control && key.key() == Qt::Key_B) {
    AppendToInput(irc::kBold);
  } else if (control && key.key() == Qt::Key_U) {
    AppendToInput(irc::kUnderline);
  } else if (control && key.key() == Qt::Key_Q) {
    PrivateNachrichtschreiben1Click();
  } else if (control && key.key() == Qt::Key_W) {
    Whois1Click();
  } else {
    return false;
  }
  return true;
}

// Up brings the last line back; there is no older history.
bool ChatWindow::e_chatKeyDown(const QKeyEvent& key) {
  if (key.key() != Qt::Key_Up || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  e_chat->setText(displayText(LastInput));
  CaretToEnd();
  return true;
}

// Tab completes the nick before the caret; where there is nothing to
// complete it moves the focus on as usual.
bool ChatWindow::CompleteNick(const QKeyEvent& key) {
  if (key.key() != Qt::Key_Tab || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  const auto line = nickCompletion_.complete({e_chat->text(), e_chat->cursorPosition()}, users_.Names());
  if (!line) return false;
  e_chat->setText(line->text);
  e_chat->setCursorPosition(line->caret);
  return true;
}

bool ChatWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != e_chat || event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const auto& key = static_cast<const QKeyEvent&>(*event);
  return CompleteNick(key) || e_chatKeyDown(key) || e_chatKeyPress(key);
}

void ChatWindow::showEvent(QShowEvent* event) {
  if (!shownBefore_) {
    shownBefore_ = true;
    // A place the user left the window at is kept; the first start, or a
    // place on a screen that is gone, gets the middle of the screen.
    if (!storedPlace_ || !QGuiApplication::screenAt(geometry().center())) CentreOnScreen(this);
  }
  QMainWindow::showEvent(event);
}

void ChatWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) emit Activated();
}

void ChatWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

/*
 * Drives the page program from the page area. The first Navigate, or the next one after the
 * program has ended, opens a local server in the runtime folder and starts the program with the
 * server's path. Lines sent before the program connects wait in waiting_. When it connects, they
 * go out after the embed and size lines; after that, send writes them directly. Lines read from
 * the socket become the four signals, and programEnded resets busy and command state when the
 * process stops or fails to start.
 */
#include "TWebBrowser.h"

#include "BrowserProtocol.h"
#include "LocalPeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
// How long the destructor waits for the page program to end after its socket closes, before
// killing it.
constexpr int kEndWaitMs = 3000;

// Beside the player in a build or a portable folder; where an installation
// keeps helper programs (<prefix>/libexec/davozazu) otherwise.
QString pageProgramPath() {
  const QDir programDir(QCoreApplication::applicationDirPath());
  const QString beside = programDir.absoluteFilePath(QStringLiteral("davozazu-browser"));
  // A copy beside the player takes precedence over the installed location.
  if (QFileInfo::exists(beside)) return beside;
  return programDir.absoluteFilePath(QStringLiteral("../libexec/davozazu/davozazu-browser"));
}
}  // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("Seite"));
  setAutoFillBackground(true);
  setPalette(QPalette(Qt::white));
  // The page program's output goes to the player's own stdout and stderr.
  process_.setProcessChannelMode(QProcess::ForwardedChannels);
  connect(&process_, &QProcess::finished, this, &TWebBrowser::programEnded);
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // A program that fails to start never emits finished, so programEnded is called here to reset
    // the state.
    if (error == QProcess::FailedToStart) {
      qWarning("daVozazu: cannot start %s: %s", qPrintable(pageProgramPath()), qPrintable(process_.errorString()));
      programEnded();
    }
  });
  connect(&server_, &QLocalServer::newConnection, this, &TWebBrowser::takeConnection);
}

TWebBrowser::~TWebBrowser() {
  process_.disconnect(this);  // the window around this widget is going
  server_.close();
  // Aborting the socket is what tells the page program to end; only then is it worth waiting.
  if (peer_) peer_->abort();  // the page program ends when its socket closes
  if (Running() && !process_.waitForFinished(kEndWaitMs)) process_.kill();
}

void TWebBrowser::Navigate(const QUrl& url) {
  // Starting first puts the process in a running state, so the navigate line below is queued in
  // waiting_ instead of dropped.
  if (!Running()) start();
  send(encodeBrowserMessage("navigate", {url.toEncoded()}));
}

void TWebBrowser::GoBack() { send(encodeBrowserMessage("back")); }
void TWebBrowser::GoForward() { send(encodeBrowserMessage("forward")); }
void TWebBrowser::Stop() { send(encodeBrowserMessage("stop")); }
void TWebBrowser::Refresh() { send(encodeBrowserMessage("reload")); }

void TWebBrowser::resizeEvent(QResizeEvent*) { sendSize(); }

void TWebBrowser::start() {
  if (!server_.isListening()) {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder, the temporary folder holds the socket.
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QString path = browserSocketPath(runtime, QCoreApplication::applicationPid());
    // Removes a socket file left from an earlier run, which would otherwise make listen fail.
    QLocalServer::removeServer(path);
    // The socket file is restricted to the current user; the peer check in takeConnection adds to
    // this.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path))
      qWarning("daVozazu: cannot listen on %s: %s", qPrintable(path), qPrintable(server_.errorString()));
  }
  // Lines from a previous run must not reach the new program.
  waiting_.clear();
  process_.start(pageProgramPath(), {server_.fullServerName()});
}

void TWebBrowser::takeConnection() {
  // Several connections may be pending; each one is handled in turn.
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // Only our own page program, which runs as our user, may drive the window.
    if (!peerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // A newer connection from this user replaces the current peer.
    if (peer_) peer_->abort();
    peer_ = socket;
    // Parented to this widget so the socket goes with it; peer_ is a QPointer and turns null once
    // disconnected deletes the socket.
    socket->setParent(this);
    connect(socket, &QLocalSocket::readyRead, this, &TWebBrowser::readNotifications);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The view must be embedded in this widget's window first, then sized to it, before any queued
    // navigate arrives.
    socket->write(encodeBrowserMessage("embed", {QByteArray::number(quint64(winId()))}));
    sendSize();
    socket->write(waiting_);
    waiting_.clear();
  }
}

void TWebBrowser::send(const QByteArray& line) {
  // A socket that is closing still sits in peer_, so its state is checked as well.
  if (peer_ && peer_->state() == QLocalSocket::ConnectedState)
    peer_->write(line);
  else if (Running())
    waiting_ += line;
}

void TWebBrowser::sendSize() {
  if (peer_) peer_->write(encodeBrowserMessage("size", {QByteArray::number(width()), QByteArray::number(height())}));
}

void TWebBrowser::readNotifications() {
  while (peer_ && peer_->canReadLine()) handle(decodeBrowserMessage(peer_->readLine()));
}

void TWebBrowser::handle(const BrowserMessage& message) {
  if (message.verb == "status") {
    emit StatusTextChange(message.text(0));
  } else if (message.verb == "progress") {
    emit ProgressChange(message.number(0), message.number(1));
  } else if (message.verb == "command") {
    // Only the all-commands notification carries the busy flag, as its third argument.
    if (message.number(0) == BrowserCommand::All) busy_ = message.number(2) != 0;
    emit CommandStateChange(message.number(0), message.number(1) != 0);
  } else if (message.verb == "title") {
    emit TitleChange(message.text(0));
  }
}

// The page and its history went with the program.
void TWebBrowser::programEnded() {
  busy_ = false;
  waiting_.clear();
  // Progress -1 ends the progress display, just as the page program sends it when a load finishes.
  emit ProgressChange(-1, 0);
  emit CommandStateChange(BrowserCommand::Back, false);
  emit CommandStateChange(BrowserCommand::Forward, false);
  emit CommandStateChange(BrowserCommand::All, true);
}

/*
 * Listens on a local socket open only to the same user and accepts a connection only from the
 * process id set by admit, as reported for the socket by peerProcessId. Lines to send wait in
 * waiting_ until that process connects. Received lines are emitted only while their socket is
 * still the current peer. drop detaches and aborts the peer; admit, the destructor and an overlong
 * line each call it.
 */
#include "PageProgramServer.h"

#include "BrowserProtocol.h"
#include "LocalPeer.h"

#include <QLocalSocket>

PageProgramServer::PageProgramServer(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &PageProgramServer::takeConnections);
}

PageProgramServer::~PageProgramServer() {
  server_.close();
  drop();
}

bool PageProgramServer::listen(const QString& path) {
  if (server_.isListening()) return true;
  // Removes a leftover socket file at path so listening there can succeed.
  QLocalServer::removeServer(path);
  if (server_.listen(path)) return true;
  qWarning("daVozazu: cannot listen on %s: %s", qPrintable(path), qPrintable(server_.errorString()));
  return false;
}

void PageProgramServer::admit(qint64 pid) {
  drop();
  admitted_ = pid;
  waiting_.clear();
}

bool PageProgramServer::isConnected() const { return peer_ && peer_->state() == QLocalSocket::ConnectedState; }

// Before any admit, lines are discarded rather than queued.
void PageProgramServer::send(const QByteArray& line) {
  if (isConnected())
    peer_->write(line);
  else if (admitted_ != 0)
    waiting_ += line;
}

void PageProgramServer::takeConnections() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // The kernel names the process at the other end: any other process of
    // this user, or a second connection, could otherwise drive the window.
    if (peer_ || admitted_ == 0 || peerProcessId(socket->socketDescriptor()) != admitted_) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    peer_ = socket;
    socket->setParent(this);
    // Buffers one byte past the limit so that readBrowserLines can see a line that is too long.
    socket->setReadBufferSize(browserLineLimit + 1);
    connect(socket, &QLocalSocket::readyRead, this, &PageProgramServer::readLines);
    // On disconnect the socket deletes itself, and the QPointer peer_ then reads as null.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(waiting_);
    waiting_.clear();
    emit connected();
    // Reads any lines that arrived before readyRead was connected.
    readLines();
  }
}

void PageProgramServer::readLines() {
  if (!peer_) return;
  QLocalSocket* socket = peer_;
  const bool sane = readBrowserLines(*socket, [this, socket](const BrowserMessage& message) {
    // A slot on received may drop or replace the peer partway through the loop, so each line
    // checks again.
    if (peer_ == socket) emit received(message);
  });
  if (!sane && peer_ == socket) {
    qWarning("daVozazu: the page program sent a line longer than %lld bytes", qlonglong(browserLineLimit));
    drop();
  }
}

void PageProgramServer::drop() {
  if (!peer_) return;
  QLocalSocket* socket = peer_;
  peer_ = nullptr;
  // Cuts the socket's connections to this first, so readLines runs no more for it.
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

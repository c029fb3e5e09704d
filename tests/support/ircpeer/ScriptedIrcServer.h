// A scripted IRC server on 127.0.0.1 (port chosen by the system) for
// exact-byte tests: it plays the bytes a test gives it, in the chunks the
// test chooses (so line ends may be LF or CR LF and lines may be split or
// joined), and records every byte the client sends. One client at a time.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace ircpeer {

class ScriptedIrcServer : public QObject {
 public:
  ScriptedIrcServer();
  ~ScriptedIrcServer() override;

  quint16 port() const { return server_.serverPort(); }
  QByteArray portText() const { return QByteArray::number(port()); }

  // Waits for the client to connect.
  bool waitForClient();
  // Sends one chunk as it stands.
  void send(const QByteArray& chunk);
  // Closes the client's connection from the server's side.
  void closeClient();

  // Everything the client sent so far, and its CR LF lines (the last
  // unfinished line is left out).
  QByteArray received() const { return received_; }
  QList<QByteArray> receivedLines() const;
  void clearReceived() { received_.clear(); }
  // Waits until at least count complete lines have arrived.
  bool waitForLines(int count);
  // Waits until the client closed its side.
  bool waitForClientClosed();

 private:
  QTcpServer server_;
  QPointer<QTcpSocket> client_;
  QByteArray received_;
  bool clientClosed_ = false;
};

// A loopback port that is bound but not listening while the object lives:
// a connection to it is refused, and no other program can take it meanwhile.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  QByteArray portText() const { return QByteArray::number(port_); }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
};

}  // namespace ircpeer

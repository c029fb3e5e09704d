// Scripted TCP peers for the socket tests, driven step by step from the
// test's own thread: the test sends chosen bytes in chosen chunks, reads
// exactly what the socket under test sent (everything is recorded), and
// ends the connection gracefully or with a reset. While a peer waits it
// keeps the Qt event loop running, so the socket under test makes progress.
#pragma once

#include <QByteArray>

#include <functional>

namespace sockpeers {

// Runs the event loop until Condition holds or TimeoutMs passed; returns
// whether it holds.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

// A port on 127.0.0.1 that was free a moment ago.
quint16 freePort();

// A blocking connection to 127.0.0.1:Port; -1 when refused.
int connectLoopback(quint16 port);

class ScriptedPeer {
 public:
  ScriptedPeer();  // listens on 127.0.0.1, port chosen by the system
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  quint16 port() const { return port_; }
  QByteArray portText() const { return QByteArray::number(port_); }

  // Takes the next connection (ending the previous one).
  bool accept(int timeoutMs = 20000);
  bool connected() const { return conn_ != -1; }

  // False when the other side is gone.
  bool send(const QByteArray& bytes);
  // Sends Bytes and waits until the socket at ClientFd has read them, so
  // that each chunk reaches the socket under test in a read of its own.
  bool sendChunk(const QByteArray& bytes, int clientFd, int timeoutMs = 20000);
  // Reads until Count bytes came (or the connection ended, or the time ran
  // out); returns what came.
  QByteArray receive(int count, int timeoutMs = 20000);
  // Reads until the received bytes hold Marker.
  QByteArray receiveUntil(const QByteArray& marker, int timeoutMs = 20000);
  // Reads until the other side closes; true when it did.
  bool waitClosed(int timeoutMs = 20000);
  // Everything received on the current connection.
  const QByteArray& received() const { return received_; }
  // Bytes that arrived without being asked for (after the expected ones).
  int available() const;

  void close();          // orderly close (FIN)
  void reset();          // abortive close (RST)
  void stopListening();  // later connects are refused

 private:
  bool readSome(int timeoutMs);

  int listener_ = -1;
  int conn_ = -1;
  quint16 port_ = 0;
  QByteArray received_;
  qsizetype taken_ = 0;  // bytes of Received handed out by receive()
  bool eof_ = false;
};

}  // namespace sockpeers

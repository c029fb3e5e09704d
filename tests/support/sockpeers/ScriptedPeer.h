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
bool waitFor(const std::function<bool()>& Condition, int TimeoutMs = 20000);

// A port on 127.0.0.1 that was free a moment ago.
quint16 freePort();

// A blocking connection to 127.0.0.1:Port; -1 when refused.
int connectLoopback(quint16 Port);

class ScriptedPeer {
 public:
  ScriptedPeer();  // listens on 127.0.0.1, port chosen by the system
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  quint16 port() const { return Port; }
  QByteArray portText() const { return QByteArray::number(Port); }

  // Takes the next connection (ending the previous one).
  bool accept(int TimeoutMs = 20000);
  bool connected() const { return Conn != -1; }

  // False when the other side is gone.
  bool send(const QByteArray& Bytes);
  // Sends Bytes and waits until the socket at ClientFd has read them, so
  // that each chunk reaches the socket under test in a read of its own.
  bool sendChunk(const QByteArray& Bytes, int ClientFd, int TimeoutMs = 20000);
  // Reads until Count bytes came (or the connection ended, or the time ran
  // out); returns what came.
  QByteArray receive(int Count, int TimeoutMs = 20000);
  // Reads until the received bytes hold Marker.
  QByteArray receiveUntil(const QByteArray& Marker, int TimeoutMs = 20000);
  // Reads until the other side closes; true when it did.
  bool waitClosed(int TimeoutMs = 20000);
  // Everything received on the current connection.
  const QByteArray& received() const { return Received; }
  // Bytes that arrived without being asked for (after the expected ones).
  int available() const;

  void close();  // orderly close (FIN)
  void reset();  // abortive close (RST)
  void stopListening();  // later connects are refused

 private:
  bool readSome(int TimeoutMs);

  int Listener = -1;
  int Conn = -1;
  quint16 Port = 0;
  QByteArray Received;
  qsizetype Taken = 0;  // bytes of Received handed out by receive()
  bool Eof = false;
};

}  // namespace sockpeers

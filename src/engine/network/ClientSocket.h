// ClientSocket: the chat's non-blocking TCP socket. Readiness of the system
// socket arrives through QSocketNotifier on the thread that created the
// socket; every event is raised there, one at a time, and handlers may call
// back into the socket. Layers, each on top of the one before:
//   AsyncSocket  socket, state, notifications, send buffer, errors
//   SocksSocket  SOCKS 5 / 4 / 4A negotiation with a proxy
//   TlsSocket    TLS with the target, certificate checked
//   LineSocket   line mode
//   ClientSocket        the component the program uses
// Text is handled as bytes (QByteArray) end to end.
#pragma once

#include "LineSocket.h"

class ClientSocket : public LineSocket {
  Q_OBJECT
 public:
  explicit ClientSocket(QObject* aOwner = nullptr);
};

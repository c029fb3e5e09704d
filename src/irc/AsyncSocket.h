// TAsyncSocket: the chat's non-blocking TCP socket. Readiness of the system
// socket arrives through QSocketNotifier on the thread that created the
// socket; every event is raised there, one at a time, and handlers may call
// back into the socket. Layers, each on top of the one before:
//   TCustomAsyncSocket  socket, state, notifications, send buffer, errors
//   TCustomSocksSocket  SOCKS 5 / 4 / 4A negotiation with a proxy
//   TCustomTlsSocket    TLS with the target, certificate checked
//   TCustomLineSocket   line mode
//   TAsyncSocket        the component the program uses
// Text is handled as bytes (QByteArray) end to end.
#pragma once

#include "TCustomLineSocket.h"

class TAsyncSocket : public TCustomLineSocket {
  Q_OBJECT
 public:
  explicit TAsyncSocket(QObject* AOwner = nullptr);
};

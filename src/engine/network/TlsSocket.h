// TlsSocket: the layer that encrypts the connection with TLS once the
// target is reached, directly or through the SOCKS proxy beneath. The
// server's certificate must chain to a certificate the system trusts (the
// system store, or the file or folder named by SSL_CERT_FILE / SSL_CERT_DIR)
// and name the host connected to. Transparent while Tls is off.
//
// TLS runs over memory buffers: encrypted bytes travel through the layers
// beneath like any other, so readiness, SOCKS and the send buffer stay
// theirs.
#pragma once

#include "SocksSocket.h"

#include <memory>

// The server's certificate is not trusted: unknown issuer, another host's
// name, expired, ...
constexpr int kTlsCertificateRejected = 20101;
// No TLS session came about otherwise: the server speaks no TLS, no common
// protocol version, or the connection ended during the handshake.
constexpr int kTlsHandshakeFailed = 20102;
// The running session broke (a record that does not decrypt).
constexpr int kTlsSessionBroken = 20103;

// Error: one of the numbers above; Msg: the TLS library's reason.
using TlsErrorHandler = std::function<void(AsyncSocket* sender, int error, const QString& msg)>;

class TlsSocket : public SocksSocket {
  Q_OBJECT
 public:
  explicit TlsSocket(QObject* aOwner = nullptr);
  ~TlsSocket() override;

  bool tls() const { return tls_; }
  void setTls(bool value);

  // With TLS on these carry the application's plain bytes.
  int send(const void* data, int len) override;
  int receive(void* buffer, int bufferSize) override;
  int rcvdCount() override;

  // Fired before the failed connect is reported (onSessionConnected with
  // the same number) and the connection closes.
  TlsErrorHandler onTlsError;

 protected:
  bool negotiating() const override;
  void targetConnected(quint16 error) override;
  bool triggerDataAvailable(quint16 error) override;
  void triggerSessionClosed(quint16 error) override;
  void resetDefaults() override;

 private:
  struct Session;  // the TLS library's objects of one connection
  enum TlsState { tlsOff, tlsHandshake, tlsData, tlsBroken };

  void startHandshake();
  void continueHandshake();
  void handshakeFailed(int error, const QString& msg);
  void sessionBroken(const QString& msg);
  // Moves the encrypted bytes that arrived into the session.
  void feedReceived();
  void decrypt();
  // Hands the session's encrypted output to the send buffer.
  void flushOutput();
  void endSession();

  bool tls_ = false;
  TlsState tlsState_ = tlsOff;
  std::unique_ptr<Session> session_;
  QByteArray plain_;  // decrypted and not yet read
  QByteArray early_;  // sent during the handshake: encrypted once it is done
};

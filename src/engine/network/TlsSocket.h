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
using TlsErrorHandler = std::function<void(AsyncSocket* Sender, int Error, const QString& Msg)>;

class TlsSocket : public SocksSocket {
  Q_OBJECT
 public:
  explicit TlsSocket(QObject* AOwner = nullptr);
  ~TlsSocket() override;

  bool Tls() const { return FTls; }
  void SetTls(bool Value);

  // With TLS on these carry the application's plain bytes.
  int Send(const void* Data, int Len) override;
  int Receive(void* Buffer, int BufferSize) override;
  int RcvdCount() override;

  // Fired before the failed connect is reported (OnSessionConnected with
  // the same number) and the connection closes.
  TlsErrorHandler OnTlsError;

 protected:
  bool Negotiating() const override;
  void TargetConnected(quint16 Error) override;
  bool TriggerDataAvailable(quint16 Error) override;
  void TriggerSessionClosed(quint16 Error) override;
  void ResetDefaults() override;

 private:
  struct Session;  // the TLS library's objects of one connection
  enum TlsState { tlsOff, tlsHandshake, tlsData, tlsBroken };

  void StartHandshake();
  void ContinueHandshake();
  void HandshakeFailed(int Error, const QString& Msg);
  void SessionBroken(const QString& Msg);
  // Moves the encrypted bytes that arrived into the session.
  void FeedReceived();
  void Decrypt();
  // Hands the session's encrypted output to the send buffer.
  void FlushOutput();
  void EndSession();

  bool FTls = false;
  TlsState FTlsState = tlsOff;
  std::unique_ptr<Session> FSession;
  QByteArray FPlain;  // decrypted and not yet read
  QByteArray FEarly;  // sent during the handshake: encrypted once it is done
};

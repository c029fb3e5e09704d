// SocksSocket: the layer that reaches the remote host through a
// SOCKS 5, 4 or 4A proxy; transparent while no proxy server is set.
#pragma once

#include "AsyncSocket.h"

enum SocksAuthMethod { socksNoAuthentication, socksAuthenticateUsercode };
enum SocksAuthState { socksAuthStart, socksAuthSuccess, socksAuthFailure, socksAuthNotRequired };

using SocksConnectedHandler = std::function<void(AsyncSocket* Sender, quint16 Error)>;
using SocksErrorHandler =
    std::function<void(AsyncSocket* Sender, int Error, const QString& Msg)>;
using SocksAuthStateHandler =
    std::function<void(AsyncSocket* Sender, SocksAuthState AuthState)>;

class SocksSocket : public AsyncSocket {
  Q_OBJECT
 public:
  explicit SocksSocket(QObject* AOwner = nullptr);

  QByteArray SocksServer() const { return FSocksServer; }
  void SetSocksServer(const QByteArray& Value);
  QByteArray SocksPort() const { return FSocksPort; }
  void SetSocksPort(const QByteArray& Value);
  QByteArray SocksLevel() const { return FSocksLevel; }
  void SetSocksLevel(const QByteArray& Value);
  QByteArray SocksUsercode() const { return FSocksUsercode; }
  void SetSocksUsercode(const QByteArray& Value) { FSocksUsercode = Value; }
  QByteArray SocksPassword() const { return FSocksPassword; }
  void SetSocksPassword(const QByteArray& Value) { FSocksPassword = Value; }
  SocksAuthMethod SocksAuthentication() const { return FSocksAuthentication; }
  void SetSocksAuthentication(SocksAuthMethod Value) { FSocksAuthentication = Value; }
  // Bound address and port the proxy reported for the SOCKS 5 connection.
  QByteArray BoundAddr() const { return FBoundAddr; }
  QByteArray BoundPort() const { return FBoundPort; }

  void Connect() override;
  void Listen() override;
  int Receive(void* Buffer, int BufferSize) override;
  int RcvdCount() override;

  SocksConnectedHandler OnSocksConnected;
  SocksErrorHandler OnSocksError;
  SocksAuthStateHandler OnSocksAuthState;

 protected:
  enum SocksState { socksData = 0, socksNegociateMethods = 1, socksAuthenticate = 2,
                     socksConnect = 3 };
  // True while the layers beneath the application still talk among
  // themselves (here: with the proxy).
  virtual bool Negotiating() const { return FSocksState != socksData; }
  // The target is reached (Error 0) or cannot be: what the layers above
  // make of it; here the application's OnSessionConnected.
  virtual void TargetConnected(quint16 Error) { AsyncSocket::TriggerSessionConnected(Error); }
  void TriggerSessionConnected(quint16 Error) override;
  bool TriggerDataAvailable(quint16 Error) override;
  void TriggerSessionClosed(quint16 Error) override;
  void ResetDefaults() override;

 private:
  void SocksDoConnect();
  void SocksDoAuthenticate();
  void SocksRequestFailed(int Error, const QString& Msg);
  void SocksConnectDone();
  void SendRequest(const QByteArray& Request);

  QByteArray FSocksServer;
  QByteArray FSocksPort;
  QByteArray FSocksLevel = "5";
  QByteArray FSocksUsercode;
  QByteArray FSocksPassword;
  SocksAuthMethod FSocksAuthentication = socksNoAuthentication;
  SocksState FSocksState = socksData;
  int FSocksMethod = 0;
  bool FSocksAuthOffered = false;
  QByteArray FReply;    // the proxy's reply so far
  QByteArray FPending;  // bytes that arrived behind the connect reply
  QByteArray FBoundAddr;
  QByteArray FBoundPort;
  quint16 FTargetPort = 0;
};

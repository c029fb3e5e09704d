// TCustomSocksSocket: the layer that reaches the remote host through a
// SOCKS 5, 4 or 4A proxy; transparent while no proxy server is set.
#pragma once

#include "TCustomAsyncSocket.h"

enum TSocksAuthentication { socksNoAuthentication, socksAuthenticateUsercode };
enum TSocksAuthState { socksAuthStart, socksAuthSuccess, socksAuthFailure, socksAuthNotRequired };

using TSocksConnectedEvent = std::function<void(TCustomAsyncSocket* Sender, quint16 Error)>;
using TSocksErrorEvent =
    std::function<void(TCustomAsyncSocket* Sender, int Error, const QString& Msg)>;
using TSocksAuthStateEvent =
    std::function<void(TCustomAsyncSocket* Sender, TSocksAuthState AuthState)>;

class TCustomSocksSocket : public TCustomAsyncSocket {
  Q_OBJECT
 public:
  explicit TCustomSocksSocket(QObject* AOwner = nullptr);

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
  TSocksAuthentication SocksAuthentication() const { return FSocksAuthentication; }
  void SetSocksAuthentication(TSocksAuthentication Value) { FSocksAuthentication = Value; }
  // Bound address and port the proxy reported for the SOCKS 5 connection.
  QByteArray BoundAddr() const { return FBoundAddr; }
  QByteArray BoundPort() const { return FBoundPort; }

  void Connect() override;
  void Listen() override;
  int Receive(void* Buffer, int BufferSize) override;
  int RcvdCount() override;

  TSocksConnectedEvent OnSocksConnected;
  TSocksErrorEvent OnSocksError;
  TSocksAuthStateEvent OnSocksAuthState;

 protected:
  enum TSocksState { socksData = 0, socksNegociateMethods = 1, socksAuthenticate = 2,
                     socksConnect = 3 };
  // True while the layers beneath the application still talk among
  // themselves (here: with the proxy).
  virtual bool Negotiating() const { return FSocksState != socksData; }
  // The target is reached (Error 0) or cannot be: what the layers above
  // make of it; here the application's OnSessionConnected.
  virtual void TargetConnected(quint16 Error) { TCustomAsyncSocket::TriggerSessionConnected(Error); }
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
  TSocksAuthentication FSocksAuthentication = socksNoAuthentication;
  TSocksState FSocksState = socksData;
  int FSocksMethod = 0;
  bool FSocksAuthOffered = false;
  QByteArray FReply;    // the proxy's reply so far
  QByteArray FPending;  // bytes that arrived behind the connect reply
  QByteArray FBoundAddr;
  QByteArray FBoundPort;
  quint16 FTargetPort = 0;
};

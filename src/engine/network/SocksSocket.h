// SocksSocket: the layer that reaches the remote host through a
// SOCKS 5, 4 or 4A proxy; transparent while no proxy server is set.
#pragma once

#include "AsyncSocket.h"

enum SocksAuthMethod { socksNoAuthentication, socksAuthenticateUsercode };
enum SocksAuthState { socksAuthStart, socksAuthSuccess, socksAuthFailure, socksAuthNotRequired };

using SocksConnectedHandler = std::function<void(AsyncSocket* sender, quint16 error)>;
using SocksErrorHandler = std::function<void(AsyncSocket* sender, int error, const QString& msg)>;
using SocksAuthStateHandler = std::function<void(AsyncSocket* sender, SocksAuthState authState)>;

class SocksSocket : public AsyncSocket {
  Q_OBJECT
 public:
  explicit SocksSocket(QObject* aOwner = nullptr);

  QByteArray socksServer() const { return socksServer_; }
  void setSocksServer(const QByteArray& value);
  QByteArray socksPort() const { return socksPort_; }
  void setSocksPort(const QByteArray& value);
  QByteArray socksLevel() const { return socksLevel_; }
  void setSocksLevel(const QByteArray& value);
  QByteArray socksUsercode() const { return socksUsercode_; }
  void setSocksUsercode(const QByteArray& value) { socksUsercode_ = value; }
  QByteArray socksPassword() const { return socksPassword_; }
  void setSocksPassword(const QByteArray& value) { socksPassword_ = value; }
  SocksAuthMethod socksAuthentication() const { return socksAuthentication_; }
  void setSocksAuthentication(SocksAuthMethod value) { socksAuthentication_ = value; }
  // Bound address and port the proxy reported for the SOCKS 5 connection.
  QByteArray boundAddr() const { return boundAddr_; }
  QByteArray boundPort() const { return boundPort_; }

  void open() override;
  void listen() override;
  int receive(void* buffer, int bufferSize) override;
  int rcvdCount() override;

  SocksConnectedHandler onSocksConnected;
  SocksErrorHandler onSocksError;
  SocksAuthStateHandler onSocksAuthState;

 protected:
  enum SocksState { socksData = 0, socksNegociateMethods = 1, socksAuthenticate = 2, socksConnect = 3 };
  // True while the layers beneath the application still talk among
  // themselves (here: with the proxy).
  virtual bool negotiating() const { return socksState_ != socksData; }
  // The target is reached (Error 0) or cannot be: what the layers above
  // make of it; here the application's onSessionConnected.
  virtual void targetConnected(quint16 error) { AsyncSocket::triggerSessionConnected(error); }
  void triggerSessionConnected(quint16 error) override;
  bool triggerDataAvailable(quint16 error) override;
  void triggerSessionClosed(quint16 error) override;
  void resetDefaults() override;

 private:
  void socksDoConnect();
  void socksDoAuthenticate();
  void socksRequestFailed(int error, const QString& msg);
  void socksConnectDone();
  void sendRequest(const QByteArray& request);

  QByteArray socksServer_;
  QByteArray socksPort_;
  QByteArray socksLevel_ = "5";
  QByteArray socksUsercode_;
  QByteArray socksPassword_;
  SocksAuthMethod socksAuthentication_ = socksNoAuthentication;
  SocksState socksState_ = socksData;
  int socksMethod_ = 0;
  bool socksAuthOffered_ = false;
  QByteArray reply_;    // the proxy's reply so far
  QByteArray pending_;  // bytes that arrived behind the connect reply
  QByteArray boundAddr_;
  QByteArray boundPort_;
  quint16 targetPort_ = 0;
};

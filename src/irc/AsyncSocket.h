// TAsyncSocket: the chat's non-blocking TCP socket. Readiness of the system
// socket arrives through QSocketNotifier on the thread that created the
// socket; every event is raised there, one at a time, and handlers may call
// back into the socket. Layers, each on top of the one before:
//   TCustomAsyncSocket  socket, state, notifications, send buffer, errors
//   TCustomSocksSocket  SOCKS 5 / 4 / 4A negotiation with a proxy
//   TCustomLineSocket   line mode
//   TAsyncSocket        the component the program uses
// Text is handled as bytes (QByteArray) end to end.
#pragma once

#include <QByteArray>
#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "SocketBuffer.h"

class QSocketNotifier;

enum TSocketState {
  wsInvalidState,
  wsOpened,      // system socket created
  wsBound,
  wsConnecting,  // connect issued
  wsConnected,
  wsAccepting,
  wsListening,
  wsClosed
};

enum TSocketLingerOnOff { wsLingerOff, wsLingerOn, wsLingerNoSet };

enum TSocketOption {
  wsoNoReceiveLoop = 0x1,  // one data event per read notification
  wsoTcpNoDelay = 0x2
};
Q_DECLARE_FLAGS(TSocketOptions, TSocketOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSocketOptions)

enum TSocksAuthentication { socksNoAuthentication, socksAuthenticateUsercode };
enum TSocksAuthState { socksAuthStart, socksAuthSuccess, socksAuthFailure, socksAuthNotRequired };

// Raised to the caller when a socket error occurs and no OnError handler is
// assigned.
class EAsyncSocketError : public std::runtime_error {
 public:
  explicit EAsyncSocketError(const QString& Msg)
      : std::runtime_error(Msg.toStdString()), Text(Msg) {}
  const QString& Message() const { return Text; }

 private:
  QString Text;
};

class TCustomAsyncSocket;

// Event types. Sender is the socket; Error is a system error code in the
// numbering the program shows (10061 connection refused, ...), 0 for success.
using TSessionConnected = std::function<void(TCustomAsyncSocket* Sender, quint16 Error)>;
using TSessionClosed = std::function<void(TCustomAsyncSocket* Sender, quint16 Error)>;
using TSessionAvailable = std::function<void(TCustomAsyncSocket* Sender, quint16 Error)>;
using TDataAvailable = std::function<void(TCustomAsyncSocket* Sender, quint16 Error)>;
using TDataSent = std::function<void(TCustomAsyncSocket* Sender, quint16 Error)>;
using TSendData = std::function<void(TCustomAsyncSocket* Sender, int BytesSent)>;
using TDnsLookupDone = std::function<void(TCustomAsyncSocket* Sender, quint16 Error)>;
using TChangeState =
    std::function<void(TCustomAsyncSocket* Sender, TSocketState OldState, TSocketState NewState)>;
using TLineLimitExceeded =
    std::function<void(TCustomAsyncSocket* Sender, int RcvdLength, bool& ClearData)>;
using TNotifyEvent = std::function<void(TCustomAsyncSocket* Sender)>;
using TBgExceptionEvent =
    std::function<void(TCustomAsyncSocket* Sender, const std::exception& E, bool& CanClose)>;
using TSocksConnectedEvent = std::function<void(TCustomAsyncSocket* Sender, quint16 Error)>;
using TSocksErrorEvent =
    std::function<void(TCustomAsyncSocket* Sender, int Error, const QString& Msg)>;
using TSocksAuthStateEvent =
    std::function<void(TCustomAsyncSocket* Sender, TSocksAuthState AuthState)>;

// The local machine's IPv4 addresses in dotted form: the host name of the
// machine resolved to its address list, in the order the system returns
// them. Raises EAsyncSocketError when the host name cannot be had.
QStringList LocalIPList();

class TCustomAsyncSocket : public QObject {
  Q_OBJECT
 public:
  explicit TCustomAsyncSocket(QObject* AOwner = nullptr);
  ~TCustomAsyncSocket() override;

  // Properties. Setters of Addr, Port, Proto, LocalAddr and LocalPort refuse
  // a change while the socket is not closed.
  QByteArray Addr() const { return FAddrStr; }
  void SetAddr(const QByteArray& Value);
  QByteArray Port() const { return FPortStr; }
  void SetPort(const QByteArray& Value);
  QByteArray Proto() const { return FProtoStr; }
  void SetProto(const QByteArray& Value);
  QByteArray LocalAddr() const { return FLocalAddr; }
  void SetLocalAddr(const QByteArray& Value);
  QByteArray LocalPort() const { return FLocalPortStr; }
  void SetLocalPort(const QByteArray& Value);
  TSocketState State() const { return FState; }
  int LastError() const { return FLastError; }
  TSocketLingerOnOff LingerOnOff() const { return FLingerOnOff; }
  void SetLingerOnOff(TSocketLingerOnOff Value) { FLingerOnOff = Value; }
  int LingerTimeout() const { return FLingerTimeout; }
  void SetLingerTimeout(int Value) { FLingerTimeout = Value; }
  TSocketOptions ComponentOptions() const { return FComponentOptions; }
  void SetComponentOptions(TSocketOptions Value) { FComponentOptions = Value; }
  int FlushTimeout() const { return FFlushTimeout; }
  void SetFlushTimeout(int Value) { FFlushTimeout = Value; }
  int HSocket() const { return FHSocket; }
  // Bytes queued for sending and not yet taken by the system.
  long long BufferedByteCount() const;

  virtual void Connect();
  virtual void Listen();
  // Takes the waiting connection of a listening socket; returns its handle.
  int Accept();
  // Attaches an accepted handle to this closed socket.
  virtual void Dup(int NewHSocket);
  void Close();
  // Closes at once: pending data discarded, no shutdown.
  void Abort();

  // Queue bytes for sending; the count queued, or -1 when not connected.
  int Send(const void* Data, int Len);
  int SendText(const QByteArray& Str);
  // Read available bytes; -1 when nothing can be read now.
  virtual int Receive(void* Buffer, int BufferSize);
  // Everything currently readable (in line mode: the offered line).
  QByteArray ReceiveText();
  // The count of bytes that can be read now (in line mode: the offered line).
  virtual int RcvdCount();

  TSessionConnected OnSessionConnected;
  TDataAvailable OnDataAvailable;
  TSessionClosed OnSessionClosed;
  TSessionAvailable OnSessionAvailable;
  TDataSent OnDataSent;
  TSendData OnSendData;
  TChangeState OnChangeState;
  TDnsLookupDone OnDnsLookupDone;
  TNotifyEvent OnError;
  TBgExceptionEvent OnBgException;

 protected:
  // The three notifications each layer may take over, calling the layer
  // beneath for what it does not consume.
  virtual void TriggerSessionConnected(quint16 Error);
  // True when someone took (or wanted) the data.
  virtual bool TriggerDataAvailable(quint16 Error);
  virtual void TriggerSessionClosed(quint16 Error);

  // Raw read from the system, below every layer's own buffering.
  int ReceiveFromSystem(void* Buffer, int BufferSize);
  // Bytes readable from the system (FIONREAD); -1 on error.
  int SystemRcvdCount();
  // Runs the receive loop once, as after a read notification (layers use it
  // to deliver data that was already waiting).
  void DeliverPendingData();
  // Read notifications rest while nobody reads; this wakes them again.
  void ResumeReading();
  // Posts Fn to the event loop; it runs later unless the socket is gone.
  void PostMessage(std::function<void()> Fn);
  // Resets the properties to their defaults after a close.
  virtual void ResetDefaults();
  // Connects the system socket to the resolved address/port (used by the
  // SOCKS layer to reach the proxy).
  void ConnectTo(const QByteArray& Host, const QByteArray& PortText);
  // The checks every connect starts with; false when one failed.
  bool ConnectChecks();
  // Report an error: OnError when assigned, else EAsyncSocketError.
  void RaiseException(const QString& Msg);
  // A failed system call: records Error in LastError and reports it.
  void SocketError(const QString& SockFunc, int Error);
  void ChangeState(TSocketState NewState);
  // Counts opens and closes: a layer that calls a handler compares it
  // before and after to notice a close or reconnect made by the handler.
  unsigned Generation() const { return FGeneration; }
  void InternalClose(bool Shutdown, quint16 Error);

  QByteArray FAddrStr;
  QByteArray FPortStr;
  QByteArray FProtoStr = "tcp";
  QByteArray FLocalAddr = "0.0.0.0";
  QByteArray FLocalPortStr = "0";

 private:
  void OnReadReady();
  void OnWriteReady();
  void HandleConnectResult(int Error);
  void ReceiveLoop();
  void HandleClose(quint16 Error);
  void TryToSend();
  void AttachNotifiers(bool Accepting);
  void DropNotifiers();
  bool SetOptions(bool Connecting);
  void HandleBgException(const std::exception& E);
  void CloseHandle(bool Shutdown);
  void TakeHandle(int Fd);
  template <class Fn>
  void Guarded(Fn&& F);

  int FHSocket = -1;
  TSocketState FState = wsClosed;
  int FLastError = 0;
  TSocketLingerOnOff FLingerOnOff = wsLingerOn;
  int FLingerTimeout = 0;
  TSocketOptions FComponentOptions;
  int FFlushTimeout = 60;
  bool FCloseInvoked = false;  // OnSessionClosed fired for this connection
  bool FDestroying = false;
  bool FAllSent = true;
  bool FReadConsumed = false;
  bool FDataSentPosted = false;
  bool FConnectFailed = false;  // reported as connected with an error code
  unsigned FGeneration = 0;
  TBufferList FBufList;
  QSocketNotifier* FReadNotifier = nullptr;
  QSocketNotifier* FWriteNotifier = nullptr;
};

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
  bool Negotiating() const { return FSocksState != socksData; }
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
  unsigned char FRcvBuf[128] = {};
  int FRcvCnt = 0;
  QByteArray FPending;  // bytes that arrived behind the SOCKS 5 reply
  QByteArray FBoundAddr;
  QByteArray FBoundPort;
  quint16 FTargetPort = 0;
};

class TCustomLineSocket : public TCustomSocksSocket {
  Q_OBJECT
 public:
  explicit TCustomLineSocket(QObject* AOwner = nullptr);

  bool LineMode() const { return FLineMode; }
  void SetLineMode(bool Value);
  QByteArray LineEnd() const { return FLineEnd; }
  void SetLineEnd(const QByteArray& Value) { FLineEnd = Value; }
  int LineLimit() const { return FLineLimit; }
  void SetLineLimit(int Value) { FLineLimit = Value; }
  bool LineEcho() const { return FLineEcho; }
  void SetLineEcho(bool Value) { FLineEcho = Value; }
  bool LineEdit() const { return FLineEdit; }
  void SetLineEdit(bool Value) { FLineEdit = Value; }

  int Receive(void* Buffer, int BufferSize) override;
  int RcvdCount() override;

  TLineLimitExceeded OnLineLimitExceeded;

 protected:
  bool TriggerDataAvailable(quint16 Error) override;
  void TriggerSessionClosed(quint16 Error) override;

 private:
  bool LineModeActive() const;
  void DeliverLines(qsizetype SearchFrom);
  void EditLine(qsizetype NewFrom);
  void ClearLineBuffer();

  bool FLineMode = false;
  QByteArray FLineEnd = "\r\n";
  int FLineLimit = 65536;
  bool FLineEcho = false;
  bool FLineEdit = false;
  qsizetype Buffered() const { return FRcvdBuf.size() - FRcvdStart; }
  // Offers the first Len buffered bytes as the current line until it is read;
  // false when a handler closed or reconnected the socket meanwhile.
  bool OfferLine(qsizetype Len);
  void Redeliver();

  QByteArray FRcvdBuf;          // received bytes; undelivered from FRcvdStart
  qsizetype FRcvdStart = 0;
  qsizetype FLineLength = 0;    // unread bytes of the offered line
  qsizetype FLineOffered = 0;   // size of the offered line
  bool FDelivering = false;
  bool FRescan = false;  // buffered bytes not yet searched for line ends
  bool FRedeliveryPosted = false;
};

class TAsyncSocket : public TCustomLineSocket {
  Q_OBJECT
 public:
  explicit TAsyncSocket(QObject* AOwner = nullptr);
};

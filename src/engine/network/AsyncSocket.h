// AsyncSocket: the base layer of the chat's socket: the system
// socket, its state, readiness notifications, the send buffer and errors.
#pragma once

#include <QByteArray>
#include <QFlags>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

#include "AsyncSocketError.h"
#include "SendBuffer.h"

class QSocketNotifier;

enum SocketState {
  wsInvalidState,
  wsOpened,      // system socket created
  wsBound,
  wsConnecting,  // connect issued
  wsConnected,
  wsAccepting,
  wsListening,
  wsClosed
};

enum LingerMode { wsLingerOff, wsLingerOn, wsLingerNoSet };

enum SocketOption {
  wsoNoReceiveLoop = 0x1,  // one data event per read notification
  wsoTcpNoDelay = 0x2
};
Q_DECLARE_FLAGS(SocketOptions, SocketOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(SocketOptions)

class AsyncSocket;

// Event types. Sender is the socket; Error is a system error code in the
// numbering the program shows (10061 connection refused, ...), 0 for success.
using SessionConnectedHandler = std::function<void(AsyncSocket* Sender, quint16 Error)>;
using SessionClosedHandler = std::function<void(AsyncSocket* Sender, quint16 Error)>;
using SessionAvailableHandler = std::function<void(AsyncSocket* Sender, quint16 Error)>;
using DataAvailableHandler = std::function<void(AsyncSocket* Sender, quint16 Error)>;
using DataSentHandler = std::function<void(AsyncSocket* Sender, quint16 Error)>;
using SendDataHandler = std::function<void(AsyncSocket* Sender, int BytesSent)>;
using DnsLookupDoneHandler = std::function<void(AsyncSocket* Sender, quint16 Error)>;
using ChangeStateHandler =
    std::function<void(AsyncSocket* Sender, SocketState OldState, SocketState NewState)>;
using NotifyHandler = std::function<void(AsyncSocket* Sender)>;
using BgExceptionHandler =
    std::function<void(AsyncSocket* Sender, const std::exception& E, bool& CanClose)>;

class AsyncSocket : public QObject {
  Q_OBJECT
 public:
  explicit AsyncSocket(QObject* AOwner = nullptr);
  ~AsyncSocket() override;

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
  SocketState State() const { return FState; }
  int LastError() const { return FLastError; }
  LingerMode LingerOnOff() const { return FLingerOnOff; }
  void SetLingerOnOff(LingerMode Value) { FLingerOnOff = Value; }
  int LingerTimeout() const { return FLingerTimeout; }
  void SetLingerTimeout(int Value) { FLingerTimeout = Value; }
  SocketOptions ComponentOptions() const { return FComponentOptions; }
  void SetComponentOptions(SocketOptions Value) { FComponentOptions = Value; }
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
  // Closes like Close, but only after what is queued has reached the peer:
  // the connection ends in the background, without a reset, and at the
  // latest after TimeoutMs (see FinishClose).
  void CloseAfterSending(int TimeoutMs);
  // Closes at once: pending data discarded, no shutdown.
  void Abort();

  // Queue bytes for sending; the count queued, or -1 when not connected.
  // Layers that transform what is sent (TLS) take it over.
  virtual int Send(const void* Data, int Len);
  int SendText(const QByteArray& Str);
  // Read available bytes; -1 when nothing can be read now.
  virtual int Receive(void* Buffer, int BufferSize);
  // Everything currently readable (in line mode: the offered line).
  QByteArray ReceiveText();
  // The count of bytes that can be read now (in line mode: the offered line).
  virtual int RcvdCount();

  SessionConnectedHandler OnSessionConnected;
  DataAvailableHandler OnDataAvailable;
  SessionClosedHandler OnSessionClosed;
  SessionAvailableHandler OnSessionAvailable;
  DataSentHandler OnDataSent;
  SendDataHandler OnSendData;
  ChangeStateHandler OnChangeState;
  DnsLookupDoneHandler OnDnsLookupDone;
  NotifyHandler OnError;
  BgExceptionHandler OnBgException;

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
  // Report an error: OnError when assigned, else AsyncSocketError.
  void RaiseException(const QString& Msg);
  // A failed system call: records Error in LastError and reports it.
  void SocketError(const QString& SockFunc, int Error);
  void ChangeState(SocketState NewState);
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
  SocketState FState = wsClosed;
  int FLastError = 0;
  LingerMode FLingerOnOff = wsLingerOn;
  int FLingerTimeout = 0;
  SocketOptions FComponentOptions;
  int FFlushTimeout = 60;
  int FCloseAfterSendingMs = 0;  // set while CloseAfterSending closes
  bool FCloseInvoked = false;  // OnSessionClosed fired for this connection
  bool FDestroying = false;
  bool FAllSent = true;
  bool FReadConsumed = false;
  bool FDataSentPosted = false;
  bool FConnectFailed = false;  // reported as connected with an error code
  unsigned FGeneration = 0;
  SendBuffer FBufList;
  QSocketNotifier* FReadNotifier = nullptr;
  QSocketNotifier* FWriteNotifier = nullptr;
};

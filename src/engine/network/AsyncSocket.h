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
  wsOpened,  // system socket created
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
using SessionConnectedHandler = std::function<void(AsyncSocket* sender, quint16 error)>;
using SessionClosedHandler = std::function<void(AsyncSocket* sender, quint16 error)>;
using SessionAvailableHandler = std::function<void(AsyncSocket* sender, quint16 error)>;
using DataAvailableHandler = std::function<void(AsyncSocket* sender, quint16 error)>;
using DataSentHandler = std::function<void(AsyncSocket* sender, quint16 error)>;
using SendDataHandler = std::function<void(AsyncSocket* sender, int bytesSent)>;
using DnsLookupDoneHandler = std::function<void(AsyncSocket* sender, quint16 error)>;
using ChangeStateHandler = std::function<void(AsyncSocket* sender, SocketState oldState, SocketState newState)>;
using NotifyHandler = std::function<void(AsyncSocket* sender)>;
using BgExceptionHandler = std::function<void(AsyncSocket* sender, const std::exception& e, bool& canClose)>;

class AsyncSocket : public QObject {
  Q_OBJECT
 public:
  explicit AsyncSocket(QObject* aOwner = nullptr);
  ~AsyncSocket() override;

  // Properties. Setters of Addr, Port, Proto, localAddr and localPort refuse
  // a change while the socket is not closed.
  QByteArray addr() const { return addrStr_; }
  void setAddr(const QByteArray& value);
  QByteArray port() const { return portStr_; }
  void setPort(const QByteArray& value);
  QByteArray proto() const { return protoStr_; }
  void setProto(const QByteArray& value);
  QByteArray localAddr() const { return localAddr_; }
  void setLocalAddr(const QByteArray& value);
  QByteArray localPort() const { return localPortStr_; }
  void setLocalPort(const QByteArray& value);
  SocketState state() const { return state_; }
  int lastError() const { return lastError_; }
  LingerMode lingerOnOff() const { return lingerOnOff_; }
  void setLingerOnOff(LingerMode value) { lingerOnOff_ = value; }
  int lingerTimeout() const { return lingerTimeout_; }
  void setLingerTimeout(int value) { lingerTimeout_ = value; }
  SocketOptions componentOptions() const { return componentOptions_; }
  void setComponentOptions(SocketOptions value) { componentOptions_ = value; }
  int flushTimeout() const { return flushTimeout_; }
  void setFlushTimeout(int value) { flushTimeout_ = value; }
  int hSocket() const { return socketHandle_; }
  // Bytes queued for sending and not yet taken by the system.
  long long bufferedByteCount() const;

  virtual void open();
  virtual void listen();
  // Takes the waiting connection of a listening socket; returns its handle.
  int accept();
  // Attaches an accepted handle to this closed socket.
  virtual void dup(int newHSocket);
  void close();
  // Closes like Close, but only after what is queued has reached the peer:
  // the connection ends in the background, without a reset, and at the
  // latest after TimeoutMs (see finishClose).
  void closeAfterSending(int timeoutMs);
  // Closes at once: pending data discarded, no shutdown.
  void abort();

  // Queue bytes for sending; the count queued, or -1 when not connected.
  // Layers that transform what is sent (TLS) take it over.
  virtual int send(const void* data, int len);
  int sendText(const QByteArray& str);
  // Read available bytes; -1 when nothing can be read now.
  virtual int receive(void* buffer, int bufferSize);
  // Everything currently readable (in line mode: the offered line).
  QByteArray receiveText();
  // The count of bytes that can be read now (in line mode: the offered line).
  virtual int rcvdCount();

  SessionConnectedHandler onSessionConnected;
  DataAvailableHandler onDataAvailable;
  SessionClosedHandler onSessionClosed;
  SessionAvailableHandler onSessionAvailable;
  DataSentHandler onDataSent;
  SendDataHandler onSendData;
  ChangeStateHandler onChangeState;
  DnsLookupDoneHandler onDnsLookupDone;
  NotifyHandler onError;
  BgExceptionHandler onBgException;

 protected:
  // The three notifications each layer may take over, calling the layer
  // beneath for what it does not consume.
  virtual void triggerSessionConnected(quint16 error);
  // True when someone took (or wanted) the data.
  virtual bool triggerDataAvailable(quint16 error);
  virtual void triggerSessionClosed(quint16 error);

  // Raw read from the system, below every layer's own buffering.
  int receiveFromSystem(void* buffer, int bufferSize);
  // Bytes readable from the system (FIONREAD); -1 on error.
  int systemRcvdCount();
  // Runs the receive loop once, as after a read notification (layers use it
  // to deliver data that was already waiting).
  void deliverPendingData();
  // Read notifications rest while nobody reads; this wakes them again.
  void resumeReading();
  // Posts Fn to the event loop; it runs later unless the socket is gone.
  void postMessage(std::function<void()> fn);
  // Resets the properties to their defaults after a close.
  virtual void resetDefaults();
  // Connects the system socket to the resolved address/port (used by the
  // SOCKS layer to reach the proxy).
  void connectTo(const QByteArray& host, const QByteArray& portText);
  // The checks every connect starts with; false when one failed.
  bool connectChecks();
  // Report an error: onError when assigned, else AsyncSocketError.
  void raiseException(const QString& msg);
  // A failed system call: records Error in lastError and reports it.
  void socketError(const QString& sockFunc, int error);
  void changeState(SocketState newState);
  // Counts opens and closes: a layer that calls a handler compares it
  // before and after to notice a close or reconnect made by the handler.
  unsigned generation() const { return generation_; }
  void internalClose(bool shutdown, quint16 error);

  QByteArray addrStr_;
  QByteArray portStr_;
  QByteArray protoStr_ = "tcp";
  QByteArray localAddr_ = "0.0.0.0";
  QByteArray localPortStr_ = "0";

 private:
  void onReadReady();
  void onWriteReady();
  void handleConnectResult(int error);
  void receiveLoop();
  void handleClose(quint16 error);
  void tryToSend();
  void attachNotifiers(bool accepting);
  void dropNotifiers();
  bool setOptions(bool connecting);
  void handleBgException(const std::exception& e);
  void closeHandle(bool shutdown);
  void takeHandle(int fd);
  template <class Fn>
  void guarded(Fn&& f);

  int socketHandle_ = -1;
  SocketState state_ = wsClosed;
  int lastError_ = 0;
  LingerMode lingerOnOff_ = wsLingerOn;
  int lingerTimeout_ = 0;
  SocketOptions componentOptions_;
  int flushTimeout_ = 60;
  int closeAfterSendingMs_ = 0;  // set while closeAfterSending closes
  bool closeInvoked_ = false;    // onSessionClosed fired for this connection
  bool destroying_ = false;
  bool allSent_ = true;
  bool readConsumed_ = false;
  bool dataSentPosted_ = false;
  bool connectFailed_ = false;  // reported as connected with an error code
  unsigned generation_ = 0;
  SendBuffer bufList_;
  QSocketNotifier* readNotifier_ = nullptr;
  QSocketNotifier* writeNotifier_ = nullptr;
};

// LineSocket: line mode, delivering received data one line at a
// time.
#pragma once

#include "TlsSocket.h"

using LineLimitExceededHandler = std::function<void(AsyncSocket* sender, int rcvdLength, bool& clearData)>;

class LineSocket : public TlsSocket {
  Q_OBJECT
 public:
  explicit LineSocket(QObject* aOwner = nullptr);

  bool lineMode() const { return lineMode_; }
  void setLineMode(bool value);
  QByteArray lineEnd() const { return lineEnd_; }
  void setLineEnd(const QByteArray& value) { lineEnd_ = value; }
  int lineLimit() const { return lineLimit_; }
  void setLineLimit(int value) { lineLimit_ = value; }
  bool lineEcho() const { return lineEcho_; }
  void setLineEcho(bool value) { lineEcho_ = value; }
  bool lineEdit() const { return lineEdit_; }
  void setLineEdit(bool value) { lineEdit_ = value; }

  int receive(void* buffer, int bufferSize) override;
  int rcvdCount() override;

  LineLimitExceededHandler onLineLimitExceeded;

 protected:
  bool triggerDataAvailable(quint16 error) override;
  void triggerSessionClosed(quint16 error) override;

 private:
  bool lineModeActive() const;
  void deliverLines(qsizetype searchFrom);
  void editLine(qsizetype newFrom);
  void clearLineBuffer();

  bool lineMode_ = false;
  QByteArray lineEnd_ = "\r\n";
  int lineLimit_ = 65536;
  bool lineEcho_ = false;
  bool lineEdit_ = false;
  qsizetype buffered() const { return rcvdBuf_.size() - rcvdStart_; }
  // Offers the first Len buffered bytes as the current line until it is read;
  // false when a handler closed or reconnected the socket meanwhile.
  bool offerLine(qsizetype len);
  void redeliver();

  QByteArray rcvdBuf_;  // received bytes; undelivered from rcvdStart_
  qsizetype rcvdStart_ = 0;
  qsizetype lineLength_ = 0;   // unread bytes of the offered line
  qsizetype lineOffered_ = 0;  // size of the offered line
  bool delivering_ = false;
  bool rescan_ = false;  // buffered bytes not yet searched for line ends
  bool redeliveryPosted_ = false;
};

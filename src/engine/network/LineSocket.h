// LineSocket: line mode, delivering received data one line at a
// time.
#pragma once

#include "TlsSocket.h"

using LineLimitExceededHandler =
    std::function<void(AsyncSocket* Sender, int RcvdLength, bool& ClearData)>;

class LineSocket : public TlsSocket {
  Q_OBJECT
 public:
  explicit LineSocket(QObject* AOwner = nullptr);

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

  LineLimitExceededHandler OnLineLimitExceeded;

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

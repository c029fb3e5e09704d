#include "LineSocket.h"

#include <algorithm>
#include <cstring>

LineSocket::LineSocket(QObject* AOwner) : TlsSocket(AOwner) {}

bool LineSocket::LineModeActive() const {
  return FLineMode && !FLineEnd.isEmpty() && !Negotiating();
}

void LineSocket::ClearLineBuffer() {
  FRcvdBuf.clear();
  FRcvdStart = 0;
  FLineLength = 0;
  FLineOffered = 0;
  FRescan = false;
}

void LineSocket::SetLineMode(bool Value) {
  if (Value == FLineMode) return;
  FLineMode = Value;
  // The bytes already received, in the buffer or still in the system, are
  // delivered again in the new mode.
  if ((Buffered() > 0 || State() == wsConnected) && !FRedeliveryPosted) {
    FRedeliveryPosted = true;
    const unsigned gen = Generation();
    PostMessage([this, gen] {
      FRedeliveryPosted = false;
      if (gen == Generation()) Redeliver();
    });
  }
}

void LineSocket::Redeliver() {
  ResumeReading();
  if (Buffered() <= 0 || FDelivering) return;
  try {
    if (LineModeActive()) {
      DeliverLines(0);
      return;
    }
    // Line mode off: the reader takes the buffered bytes through Receive.
    const unsigned gen = Generation();
    while (Buffered() > 0) {
      const qsizetype before = Buffered();
      if (!TlsSocket::TriggerDataAvailable(0)) {
        ClearLineBuffer();
        break;
      }
      if (gen != Generation() || Buffered() >= before || LineModeActive()) break;
    }
  } catch (...) {
    // As in the receive loop: an exception ends this round of reading.
  }
}

void LineSocket::EditLine(qsizetype NewFrom) {
  const QByteArray fresh = FRcvdBuf.mid(NewFrom);
  FRcvdBuf.truncate(NewFrom);
  for (char c : fresh) {
    if (c == 8) {
      if (FRcvdBuf.size() > FRcvdStart) FRcvdBuf.chop(1);
    } else if (c == 9) {
      const qsizetype lineStart =
          std::max(FRcvdStart, FRcvdBuf.lastIndexOf('\n') + 1);
      const qsizetype column = FRcvdBuf.size() - lineStart;
      FRcvdBuf.append(8 - column % 8, ' ');
    } else {
      FRcvdBuf.append(c);
    }
  }
}

bool LineSocket::TriggerDataAvailable(quint16 Error) {
  if (!LineModeActive()) return TlsSocket::TriggerDataAvailable(Error);
  int count = TlsSocket::RcvdCount();
  if (count <= 0) count = 255;
  if (!FDelivering && FRcvdStart > 0) {
    FRcvdBuf.remove(0, FRcvdStart);
    FRcvdStart = 0;
  }
  const qsizetype oldEnd = FRcvdBuf.size();
  FRcvdBuf.resize(oldEnd + count);
  const int n = TlsSocket::Receive(FRcvdBuf.data() + oldEnd, count);
  FRcvdBuf.resize(oldEnd + std::max(n, 0));
  if (n <= 0) return true;
  if (FLineEdit) {
    EditLine(oldEnd);
  } else if (FLineEcho) {
    const QByteArray echo = FRcvdBuf.mid(oldEnd);
    Send(echo.constData(), static_cast<int>(echo.size()));
  }
  // Inside a handler the delivery running below us finds the new bytes.
  if (!FDelivering)
    DeliverLines(FLineEdit || FRescan
                     ? 0
                     : std::max<qsizetype>(0, oldEnd - FRcvdStart - FLineEnd.size()));
  return true;
}

bool LineSocket::OfferLine(qsizetype Len) {
  const unsigned gen = Generation();
  FLineOffered = FLineLength = Len;
  while (FLineMode && FLineLength > 0) {
    const qsizetype before = FLineLength;
    if (!TlsSocket::TriggerDataAvailable(0)) break;  // nobody reads: dropped
    if (gen != Generation()) return false;
    if (FLineLength >= before) break;  // the reader left it: dropped, never spun on
  }
  FLineLength = 0;
  return true;
}

void LineSocket::DeliverLines(qsizetype SearchFrom) {
  FDelivering = true;
  FRescan = false;
  struct Reset {
    bool& Flag;
    ~Reset() { Flag = false; }
  } reset{FDelivering};
  for (;;) {
    if (!LineModeActive()) return;  // switched off: the posted redelivery takes over
    const qsizetype at = FRcvdBuf.indexOf(FLineEnd, FRcvdStart + SearchFrom);
    if (at < 0) break;
    const qsizetype length = at - FRcvdStart + FLineEnd.size();
    const unsigned gen = Generation();
    // Exactly what was offered leaves the buffer, even when a handler
    // changed LineEnd meanwhile or threw (the line is never seen twice).
    auto dropOffered = [&] {
      if (gen != Generation()) return;
      FRcvdStart += std::min(FLineOffered, Buffered());
      FLineOffered = FLineLength = 0;
    };
    try {
      if (!OfferLine(length)) return;
    } catch (...) {
      dropOffered();
      // The lines behind it were not looked at: the next delivery
      // searches the buffer from its start.
      FRescan = true;
      throw;
    }
    dropOffered();
    SearchFrom = 0;
  }
  if (FLineLimit > 0 && Buffered() > FLineLimit) {
    bool clearData = true;
    if (OnLineLimitExceeded) OnLineLimitExceeded(this, static_cast<int>(Buffered()), clearData);
    if (clearData) ClearLineBuffer();
  }
  if (FRcvdStart == FRcvdBuf.size()) {
    FRcvdBuf.resize(0);  // keeps its capacity for the next read
    FRcvdStart = 0;
  }
}

void LineSocket::TriggerSessionClosed(quint16 Error) {
  // Lines left behind by a handler that threw come first; the bytes after
  // the last line end are the last line.
  if (!FDelivering && LineModeActive() && FRescan) DeliverLines(0);
  if (!FDelivering && LineModeActive() && Buffered() > 0) {
    FDelivering = true;
    FRcvdBuf.remove(0, FRcvdStart);
    FRcvdStart = 0;
    try {
      OfferLine(FRcvdBuf.size());
    } catch (...) {
      FDelivering = false;
      ClearLineBuffer();
      throw;
    }
    FDelivering = false;
  }
  ClearLineBuffer();
  TlsSocket::TriggerSessionClosed(Error);
}

int LineSocket::Receive(void* Buffer, int BufferSize) {
  if (FLineMode && FLineLength > 0) {
    // Only from the offered line.
    const qsizetype from = FRcvdStart + (FLineOffered - FLineLength);
    const int n = static_cast<int>(std::min<qsizetype>(BufferSize, FLineLength));
    if (n <= 0) return 0;
    std::memcpy(Buffer, FRcvdBuf.constData() + from, static_cast<size_t>(n));
    FLineLength -= n;
    return n;
  }
  // While lines are delivered, or a partial line waits for its end, the
  // bytes behind the buffer must not be read before it.
  if (FDelivering) return -1;
  if (Buffered() > 0) {
    if (LineModeActive()) return -1;
    const int n = static_cast<int>(std::min<qsizetype>(BufferSize, Buffered()));
    if (n <= 0) return 0;
    std::memcpy(Buffer, FRcvdBuf.constData() + FRcvdStart, static_cast<size_t>(n));
    FRcvdStart += n;
    if (FRcvdStart == FRcvdBuf.size()) ClearLineBuffer();
    return n;
  }
  return TlsSocket::Receive(Buffer, BufferSize);
}

int LineSocket::RcvdCount() {
  if (FLineMode && FLineLength > 0) return static_cast<int>(FLineLength);
  if (FDelivering) return 0;
  if (Buffered() > 0) return LineModeActive() ? 0 : static_cast<int>(Buffered());
  return TlsSocket::RcvdCount();
}

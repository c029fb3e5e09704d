#include "LineSocket.h"

#include <algorithm>
#include <cstring>

LineSocket::LineSocket(QObject* aOwner) : TlsSocket(aOwner) {}

bool LineSocket::lineModeActive() const { return lineMode_ && !lineEnd_.isEmpty() && !negotiating(); }

void LineSocket::clearLineBuffer() {
  rcvdBuf_.clear();
  rcvdStart_ = 0;
  lineLength_ = 0;
  lineOffered_ = 0;
  rescan_ = false;
}

void LineSocket::setLineMode(bool value) {
  if (value == lineMode_) return;
  lineMode_ = value;
  // The bytes already received, in the buffer or still in the system, are
  // delivered again in the new mode.
  if ((buffered() > 0 || state() == wsConnected) && !redeliveryPosted_) {
    redeliveryPosted_ = true;
    const unsigned gen = generation();
    postMessage([this, gen] {
      redeliveryPosted_ = false;
      if (gen == generation()) redeliver();
    });
  }
}

void LineSocket::redeliver() {
  resumeReading();
  if (buffered() <= 0 || delivering_) return;
  try {
    if (lineModeActive()) {
      deliverLines(0);
      return;
    }
    // Line mode off: the reader takes the buffered bytes through Receive.
    const unsigned gen = generation();
    while (buffered() > 0) {
      const qsizetype before = buffered();
      if (!TlsSocket::triggerDataAvailable(0)) {
        clearLineBuffer();
        break;
      }
      if (gen != generation() || buffered() >= before || lineModeActive()) break;
    }
  } catch (...) {
    // As in the receive loop: an exception ends this round of reading.
  }
}

void LineSocket::editLine(qsizetype newFrom) {
  const QByteArray fresh = rcvdBuf_.mid(newFrom);
  rcvdBuf_.truncate(newFrom);
  for (char c : fresh) {
    if (c == 8) {
      if (rcvdBuf_.size() > rcvdStart_) rcvdBuf_.chop(1);
    } else if (c == 9) {
      const qsizetype lineStart = std::max(rcvdStart_, rcvdBuf_.lastIndexOf('\n') + 1);
      const qsizetype column = rcvdBuf_.size() - lineStart;
      rcvdBuf_.append(8 - column % 8, ' ');
    } else {
      rcvdBuf_.append(c);
    }
  }
}

bool LineSocket::triggerDataAvailable(quint16 error) {
  if (!lineModeActive()) return TlsSocket::triggerDataAvailable(error);
  int count = TlsSocket::rcvdCount();
  if (count <= 0) count = 255;
  if (!delivering_ && rcvdStart_ > 0) {
    rcvdBuf_.remove(0, rcvdStart_);
    rcvdStart_ = 0;
  }
  const qsizetype oldEnd = rcvdBuf_.size();
  rcvdBuf_.resize(oldEnd + count);
  const int n = TlsSocket::receive(rcvdBuf_.data() + oldEnd, count);
  rcvdBuf_.resize(oldEnd + std::max(n, 0));
  if (n <= 0) return true;
  if (lineEdit_) {
    editLine(oldEnd);
  } else if (lineEcho_) {
    const QByteArray echo = rcvdBuf_.mid(oldEnd);
    send(echo.constData(), static_cast<int>(echo.size()));
  }
  // Inside a handler the delivery running below us finds the new bytes.
  if (!delivering_)
    deliverLines(lineEdit_ || rescan_ ? 0 : std::max<qsizetype>(0, oldEnd - rcvdStart_ - lineEnd_.size()));
  return true;
}

bool LineSocket::offerLine(qsizetype len) {
  const unsigned gen = generation();
  lineOffered_ = lineLength_ = len;
  while (lineMode_ && lineLength_ > 0) {
    const qsizetype before = lineLength_;
    if (!TlsSocket::triggerDataAvailable(0)) break;  // nobody reads: dropped
    if (gen != generation()) return false;
    if (lineLength_ >= before) break;  // the reader left it: dropped, never spun on
  }
  lineLength_ = 0;
  return true;
}

void LineSocket::deliverLines(qsizetype searchFrom) {
  delivering_ = true;
  rescan_ = false;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{delivering_};
  for (;;) {
    if (!lineModeActive()) return;  // switched off: the posted redelivery takes over
    const qsizetype at = rcvdBuf_.indexOf(lineEnd_, rcvdStart_ + searchFrom);
    if (at < 0) break;
    const qsizetype length = at - rcvdStart_ + lineEnd_.size();
    const unsigned gen = generation();
    // Exactly what was offered leaves the buffer, even when a handler
    // changed lineEnd meanwhile or threw (the line is never seen twice).
    auto dropOffered = [&] {
      if (gen != generation()) return;
      rcvdStart_ += std::min(lineOffered_, buffered());
      lineOffered_ = lineLength_ = 0;
    };
    try {
      if (!offerLine(length)) return;
    } catch (...) {
      dropOffered();
      // The lines behind it were not looked at: the next delivery
      // searches the buffer from its start.
      rescan_ = true;
      throw;
    }
    dropOffered();
    searchFrom = 0;
  }
  if (lineLimit_ > 0 && buffered() > lineLimit_) {
    bool clearData = true;
    if (onLineLimitExceeded) onLineLimitExceeded(this, static_cast<int>(buffered()), clearData);
    if (clearData) clearLineBuffer();
  }
  if (rcvdStart_ == rcvdBuf_.size()) {
    rcvdBuf_.resize(0);  // keeps its capacity for the next read
    rcvdStart_ = 0;
  }
}

void LineSocket::triggerSessionClosed(quint16 error) {
  // Lines left behind by a handler that threw come first; the bytes after
  // the last line end are the last line.
  if (!delivering_ && lineModeActive() && rescan_) deliverLines(0);
  if (!delivering_ && lineModeActive() && buffered() > 0) {
    delivering_ = true;
    rcvdBuf_.remove(0, rcvdStart_);
    rcvdStart_ = 0;
    try {
      offerLine(rcvdBuf_.size());
    } catch (...) {
      delivering_ = false;
      clearLineBuffer();
      throw;
    }
    delivering_ = false;
  }
  clearLineBuffer();
  TlsSocket::triggerSessionClosed(error);
}

int LineSocket::receive(void* buffer, int bufferSize) {
  if (lineMode_ && lineLength_ > 0) {
    // Only from the offered line.
    const qsizetype from = rcvdStart_ + (lineOffered_ - lineLength_);
    const int n = static_cast<int>(std::min<qsizetype>(bufferSize, lineLength_));
    if (n <= 0) return 0;
    std::memcpy(buffer, rcvdBuf_.constData() + from, static_cast<size_t>(n));
    lineLength_ -= n;
    return n;
  }
  // While lines are delivered, or a partial line waits for its end, the
  // bytes behind the buffer must not be read before it.
  if (delivering_) return -1;
  if (buffered() > 0) {
    if (lineModeActive()) return -1;
    const int n = static_cast<int>(std::min<qsizetype>(bufferSize, buffered()));
    if (n <= 0) return 0;
    std::memcpy(buffer, rcvdBuf_.constData() + rcvdStart_, static_cast<size_t>(n));
    rcvdStart_ += n;
    if (rcvdStart_ == rcvdBuf_.size()) clearLineBuffer();
    return n;
  }
  return TlsSocket::receive(buffer, bufferSize);
}

int LineSocket::rcvdCount() {
  if (lineMode_ && lineLength_ > 0) return static_cast<int>(lineLength_);
  if (delivering_) return 0;
  if (buffered() > 0) return lineModeActive() ? 0 : static_cast<int>(buffered());
  return TlsSocket::rcvdCount();
}

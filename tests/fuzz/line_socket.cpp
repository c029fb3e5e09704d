// The socket's line mode with the bytes arriving in reads of random sizes:
// the lines it delivers join back to exactly the bytes sent, each holds its
// line end only at its end, and a half line comes before the close.
//
// Input: one byte choosing the line end, one byte seeding the read sizes,
// then the bytes the peer sends before it closes.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>

#include "ClientSocket.h"
#include "FuzzSupport.h"

namespace {

// Runs the event loop until done() or 20 seconds passed (a loaded machine
// may take long, a fault takes for ever); false on timeout.
template <class Done>
bool until(Done done) {
  QDeadlineTimer deadline(20000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace

FUZZ_WITH_QT_APP

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const QByteArray kLineEnds[] = {"\r\n", "\n", "<>\n"};
  const QByteArray lineEnd = kLineEnds[data[0] % 3];
  std::minstd_rand sizes(data[1] + 1);
  const QByteArray sent(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

  int pair[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
  QList<QByteArray> lines;
  bool closed = false;
  {
    ClientSocket socket;
    socket.setLineMode(true);
    socket.setLineEnd(lineEnd);
    socket.onDataAvailable = [&](AsyncSocket*, quint16) {
      if (const QByteArray line = socket.receiveText(); !line.isEmpty()) lines.append(line);
    };
    socket.onSessionClosed = [&](AsyncSocket*, quint16) { closed = true; };
    socket.dup(pair[0]);

    // Each piece is read before the next one is sent, so that it arrives
    // in a read of its own.
    for (qsizetype at = 0; at < sent.size();) {
      const qsizetype n = std::uniform_int_distribution<qsizetype>(1, sent.size() - at)(sizes);
      FUZZ_CHECK(::write(pair[1], sent.constData() + at, size_t(n)) == n);
      at += n;
      FUZZ_CHECK(until([&] {
        int unread = 0;
        return ::ioctl(pair[0], FIONREAD, &unread) == 0 && unread == 0;
      }));
    }
    ::close(pair[1]);
    FUZZ_CHECK(until([&] { return closed; }));
  }

  FUZZ_CHECK(lines.join() == sent);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const qsizetype end = lines[i].indexOf(lineEnd);
    const bool last = i == lines.size() - 1;
    FUZZ_CHECK(end == lines[i].size() - lineEnd.size() || (last && end < 0));
  }
  return 0;
}

// The whole IRC engine reading server lines: registration until the end of
// the message of the day, then the session. Whatever the server sends, each
// line the engine sends back is one whole IRC line, and the automatic CTCP
// replies stay within their flood limit.
//
// Input: the server's lines, each ended by LF (CR LF after registration, as
// the socket delivers them).
#include <QByteArray>
#include <cstdint>

#include "CtcpFloodGuard.h"
#include "RecordingEngine.h"

FUZZ_WITH_QT_APP

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray received(reinterpret_cast<const char*>(data), qsizetype(size));
  fuzz::RecordingEngine engine;
  engine.ircNick = "hoerer";
  engine.replyToCtcp = true;
  bool registered = false;
  engine.onMotd = [&](const QByteArray&, bool endOfMotd) { registered = registered || endOfMotd; };
  // As the chat does: a taken nick is tried again with a mark.
  engine.onNickInUse = [&](const QByteArray& nick) { engine.changeNick(nick + '_'); };

  qsizetype lines = 0;
  for (qsizetype at = 0; at < received.size(); ++lines) {
    const qsizetype end = received.indexOf('\n', at);
    const QByteArray line = received.mid(at, end < 0 ? -1 : end + 1 - at);
    at = end < 0 ? received.size() : end + 1;
    if (registered)
      engine.handleServerLine(line);
    else
      engine.handleRegistrationLine(line);
  }

  engine.checkSentLines();
  qsizetype ctcpReplies = 0;
  for (const QByteArray& line : engine.sent)
    if (line.startsWith("NOTICE ") && line.contains('\x01')) ++ctcpReplies;
  // One input takes far less than the guard's window.
  FUZZ_CHECK(ctcpReplies <= CtcpFloodGuard::MaxReplies);
  // At most one answer (a PONG, a CTCP reply or a new nick) per line.
  FUZZ_CHECK(engine.sent.size() <= lines);
  return 0;
}

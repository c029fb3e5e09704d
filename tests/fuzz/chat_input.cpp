// A line typed into the chat's input: what executeInput asks for, carried
// out on the engine as the chat window does, sends only whole IRC lines;
// offline nothing is sent; a line that is no command goes to the channel as
// it is.
//
// Input: one byte (bit 0: connected), the channel and the nick each ended by
// a NUL byte, then the typed line.
#include <QByteArray>
#include <cstdint>

#include "ChatInput.h"
#include "RecordingEngine.h"

using namespace irc;

namespace {

bool isCommand(const QByteArray& line) {
  for (const char* command : {"/me", "/msg", "/nick", "/whois", "/join"})
    if (startsWithCommand(line, command)) return true;
  return false;
}

}  // namespace

FUZZ_WITH_QT_APP

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  InputContext context;
  context.connected = data[0] & 1;
  context.chatChannel = fuzz::takeField(rest);
  context.currentNick = fuzz::takeField(rest);
  const QByteArray line = rest;
  if (line.isEmpty()) return 0;  // the window ignores an empty input

  const InputResult result = executeInput(line, context);
  fuzz::RecordingEngine engine;
  qsizetype writes = 0;
  for (const InputStep& step : result.steps) {
    switch (step.kind) {
      case InputStep::Write: ++writes; break;
      case InputStep::SendLine: engine.sendLine(step.first); break;
      case InputStep::PrivMsg: engine.privMsg(step.first, step.second); break;
      case InputStep::ChangeNick: engine.changeNick(step.first); break;
      case InputStep::Whois: engine.whois(step.first, {}); break;
      case InputStep::Join: engine.join(step.first, {}); break;
      case InputStep::Part: engine.part(step.first, {}); break;
    }
  }
  engine.checkSentLines();

  if (!context.connected) {
    FUZZ_CHECK(engine.sent.isEmpty() && writes == 1 && !result.chatChannel);
    return 0;
  }
  if (result.chatChannel) FUZZ_CHECK(startsWithCommand(line, "/join"));
  if (!isCommand(line)) {
    const InputStep message{InputStep::PrivMsg, context.chatChannel, line};
    FUZZ_CHECK(result.steps.size() == 2 && result.steps.first() == message);
  }
  return 0;
}

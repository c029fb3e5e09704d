// What the chat text itself costs: the resident memory the shown chat window
// gains for channel lines of the shape bench/soak's talker sends, per line
// and in all. The lines come one by one, as from the network: each is laid
// out and shown before the next. The soak holds the player's growth against
// this figure.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QPlainTextEdit>

#include "ChatLines.h"
#include "ChatWindow.h"
#include "ResidentMemory.h"

namespace {

// The talker's line number i, as the server hands it on.
QByteArray talkerLine(int i) {
  return "soak line " + QByteArray::number(i) +
         ": the quick brown fox jumps over the lazy dog \xc3\xa4\xc3\xb6\xc3\xbc";
}

void chatTextMemory(benchmark::State& state) {
  const int lines = int(state.range(0));
  for (auto _ : state) {
    ChatWindow chat("bench");
    chat.show();
    QApplication::processEvents();
    const long before = residentKilobytes();
    for (int i = 0; i < lines; ++i) {
      for (const QByteArray& line : irc::ChatLines::channelMsg("talker", talkerLine(i), "listener").lines)
        chat.addChatLine(line);
      // Long enough for the window to take the line into its view.
      for (QDeadlineTimer shown(25); !shown.hasExpired();) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double grown = double(residentKilobytes() - before) * 1024.0;
    state.counters["growth_kB"] = grown / 1024.0;
    state.counters["bytes_per_line"] = grown / lines;
    benchmark::DoNotOptimize(chat.chatView->document()->blockCount());
  }
}
BENCHMARK(chatTextMemory)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

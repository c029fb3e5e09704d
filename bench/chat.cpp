// The chat view is never trimmed: writing 100,000 coloured chat lines into
// the shown chat window, with the time it took and the memory of the whole
// process afterwards. The second argument is the number of lines written
// per event-loop pass (0: all in one), as they come in from the network.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

#include "ChatWindow.h"
#include "ResidentMemory.h"

namespace {

void writeColouredLines(benchmark::State& state) {
  const int lines = int(state.range(0));
  const int perPass = int(state.range(1));
  for (auto _ : state) {
    ChatWindow chat("bench");
    chat.show();
    QApplication::processEvents();
    for (int i = 0; i < lines; ++i) {
      if (perPass > 0 && i % perPass == 0) QApplication::processEvents();
      chat.addChatLine("\x02nick" + QByteArray::number(i % 50) + "\x02 > \x03" + QByteArray::number(i % 16) +
                       ",1coloured\x03 text with \xc3\xa4 and \0034,15more colour " + QByteArray::number(i));
    }
    QApplication::processEvents();
    benchmark::DoNotOptimize(chat.chatView->document()->blockCount());
    state.counters["rss_MB"] = double(residentKilobytes()) / 1024.0;
  }
  state.counters["lines_per_s"] = benchmark::Counter(double(lines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(writeColouredLines)
    ->Args({100000, 0})
    ->Args({100000, 10})
    ->Args({10000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

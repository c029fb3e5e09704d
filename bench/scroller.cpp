// One frame of the info ticker (every 40 ms) for a short info text and for
// one of 60 KB, playing (scrolling) and idle (the wave), from the middle of
// the text; and the first frame after the text changed, which lays it out.
#include "Scroller.h"

#include <QFontMetrics>
#include <benchmark/benchmark.h>

namespace {

QString infoText(int kilobytes) {
  if (kilobytes == 0) return QStringLiteral("Radio X * Pop * Artist - A Title");
  QString text;
  while (text.size() < kilobytes * 1000) text += QStringLiteral("Radio X * Pop * Artist - A Title ");
  return text;
}

QImage box() {
  QImage background(183, 17, QImage::Format_RGB32);
  background.fill(Qt::darkBlue);
  return background;
}

void scrollFrame(benchmark::State& state) {
  const QImage background = box();
  const QFont font = defaultScrollFont();
  const QString text = infoText(int(state.range(0)));
  const bool playing = state.range(1) != 0;
  int offset = QFontMetrics(font, &background).horizontalAdvance(text + kScrollSeparator) / 2;
  QImage frame;  // handed back for the next frame, as the player does
  for (auto _ : state) {
    frame = composeScrollFrame(background, text, font, Qt::green, playing, offset, std::move(frame));
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(scrollFrame)->ArgsProduct({{0, 60}, {1, 0}})->ArgNames({"text_kb", "playing"})->Unit(benchmark::kMicrosecond);

// Two texts in turn: every frame measures and lays out its text anew.
void scrollFrameAfterTextChange(benchmark::State& state) {
  const QImage background = box();
  const QFont font = defaultScrollFont();
  const QString texts[] = {infoText(int(state.range(0))), infoText(int(state.range(0))) + QLatin1Char('!')};
  const bool playing = state.range(1) != 0;
  int offset = 0;
  size_t frame = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(composeScrollFrame(background, texts[frame++ % 2], font, Qt::green, playing, offset));
}
BENCHMARK(scrollFrameAfterTextChange)
    ->ArgsProduct({{0, 60}, {1, 0}})
    ->ArgNames({"text_kb", "playing"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

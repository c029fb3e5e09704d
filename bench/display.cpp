// One frame of the info ticker (every 40 ms) and of the spectrum modes
// (every 15 ms) at the design sizes.
#include "Scroller.h"
#include "VisuDrawing.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

void ScrollFrame(benchmark::State& state) {
  QImage background(183, 17, QImage::Format_RGB32);
  background.fill(Qt::darkBlue);
  const QFont font = defaultScrollFont();
  const bool playing = state.range(0) != 0;
  int offset = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(composeScrollFrame(background, "Radio X * Pop * Artist - A Title", font, Qt::green,
                                                playing, offset));
}
BENCHMARK(ScrollFrame)->Arg(1)->Arg(0)->ArgName("playing")->Unit(benchmark::kMicrosecond);

void SpectrumFrame(benchmark::State& state) {
  SpectrumData fft{};
  for (size_t i = 0; i < 1024; ++i) fft[i] = float(0.3 * std::exp(-double(i) / 40.0));
  QImage box(96, 25, QImage::Format_RGB32);
  QList<float> peaks(25, 0.0f);
  const int mode = int(state.range(0));
  for (auto _ : state) {
    DrawSpectrum(box, fft, mode, true, peaks);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(SpectrumFrame)->DenseRange(0, 6)->ArgName("mode")->Unit(benchmark::kMicrosecond);

}  // namespace

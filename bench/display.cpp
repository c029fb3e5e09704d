// One frame of the spectrum modes (every 15 ms) at the design size; the
// info ticker has bench/scroller.cpp.
#include "VisuDrawing.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

void spectrumFrame(benchmark::State& state) {
  SpectrumData fft{};
  for (size_t i = 0; i < 1024; ++i) fft[i] = float(0.3 * std::exp(-double(i) / 40.0));
  QImage box(96, 25, QImage::Format_RGB32);
  QList<float> peaks(25, 0.0f);
  const int mode = int(state.range(0));
  for (auto _ : state) {
    drawSpectrum(box, fft, mode, true, peaks);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(spectrumFrame)->DenseRange(0, 6)->ArgName("mode")->Unit(benchmark::kMicrosecond);

}  // namespace

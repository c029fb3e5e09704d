#include "FftAnalyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

SpectrumAnalyser::SpectrumAnalyser() : config_(kiss_fftr_alloc(kSize, 0, nullptr, nullptr)), output_(kSize / 2 + 1) {
  for (int i = 0; i < kSize; ++i)
    window_[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (kSize - 1)));
}

SpectrumAnalyser::~SpectrumAnalyser() { kiss_fftr_free(config_); }

void SpectrumAnalyser::analyse(const float* samples, float* magnitudes) {
  for (size_t i = 0; i < kSize; ++i) input_[i] = samples[i] * window_[i];
  kiss_fftr(config_, input_.data(), output_.data());
  // The Hann window halves a sine's peak: |X| = A * N / 4.
  constexpr float scale = 4.0f / kSize;
  // The bins stay far below float's range, so hypot's overflow guard (and its
  // cost) is not needed.
  for (size_t i = 0; i < kBins; ++i)
    magnitudes[i] = std::sqrt(output_[i].r * output_[i].r + output_[i].i * output_[i].i) * scale;
}

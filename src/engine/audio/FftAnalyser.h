// Magnitude spectrum of the last 2048 samples heard (mono): Hann window,
// real FFT, scaled so that a full-scale sine gives 1.0 in its bin.
#pragma once

#include <kissfft/kiss_fftr.h>

#include <array>
#include <vector>

class SpectrumAnalyser {
 public:
  static constexpr int kSize = 2048;
  static constexpr int kBins = kSize / 2;

  SpectrumAnalyser();
  ~SpectrumAnalyser();
  SpectrumAnalyser(const SpectrumAnalyser&) = delete;
  SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

  // samples: kSize values in -1..1, oldest first; magnitudes: kBins values.
  void analyse(const float* samples, float* magnitudes);

 private:
  kiss_fftr_cfg config_;
  std::array<float, kSize> window_;
  std::array<float, kSize> input_;
  std::vector<kiss_fft_cpx> output_;
};

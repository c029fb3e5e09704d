// The spectrum of the last samples heard: a sine's bin, and the same answer
// whether the samples were seen before or not.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "FftAnalyser.h"

namespace {

using Samples = std::array<float, SpectrumAnalyser::kSize>;
using Magnitudes = std::array<float, SpectrumAnalyser::kBins>;

Samples sine(int bin, float amplitude) {
  Samples samples;
  for (int i = 0; i < SpectrumAnalyser::kSize; ++i)
    samples[size_t(i)] = amplitude * float(std::sin(2 * std::numbers::pi * bin * i / SpectrumAnalyser::kSize));
  return samples;
}

Magnitudes analysed(SpectrumAnalyser& analyser, const Samples& samples) {
  Magnitudes magnitudes;
  analyser.analyse(samples.data(), magnitudes.data());
  return magnitudes;
}

TEST(SpectrumAnalyser, FullScaleSineGivesOneInItsBin) {
  SpectrumAnalyser analyser;
  const Magnitudes m = analysed(analyser, sine(100, 1.0f));
  EXPECT_NEAR(m[100], 1.0f, 0.01f);
  EXPECT_LT(m[90], 0.01f);
}

// Asked again and again between new samples, as the display does: every
// answer is that of a fresh analyser.
TEST(SpectrumAnalyser, RepeatedAndChangedSamplesGiveTheirOwnSpectrum) {
  SpectrumAnalyser analyser;
  const Samples low = sine(40, 0.5f), high = sine(300, 0.8f);
  Samples changed = low;
  changed.back() += 0.25f;  // only the newest sample differs
  const Samples& nearlyLow = changed;
  for (const Samples* samples : {&low, &low, &high, &high, &low, &nearlyLow, &low}) {
    SpectrumAnalyser fresh;
    EXPECT_EQ(analysed(analyser, *samples), analysed(fresh, *samples));
  }
}

}  // namespace

// Converting between every rate a stream may have and the output's while
// the stretch changes (a junk frame of a live stream can bring any rate,
// at any stretch).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RateConverter.h"

TEST(RateConverter, EveryStreamRateWhileTheStretchChanges) {
  const std::vector<int16_t> input(2 * 1152, 1000);
  for (int out : {44100, 48000})
    for (int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000})
      for (int channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz to " << out << " Hz, " << channels << " channels");
        RateConverter converter(channels, rate, out);
        double expected = 0;
        int outFrames = 0;
        for (int stretch : {0, 1, 37, 100, 101, 102, 1000, 0}) {
          converter.setStretch(stretch);
          for (int inFrames = 0; inFrames < rate / 8; inFrames += 1152) {
            int frames = 1152;
            converter.convert(input.data(), frames);
            outFrames += frames;
            expected += 1152.0 * out / rate * (1 + stretch / 10000.0);
          }
        }
        // The filter holds back half its length: 32 frames of input, more
        // where it also lowers the rate.
        const double held = 32.0 * std::max(1.0, double(rate) / out) * 1.1 * out / rate;
        EXPECT_LE(outFrames, expected + 1);
        EXPECT_GE(outFrames, expected * 0.9995 - held);
      }
}

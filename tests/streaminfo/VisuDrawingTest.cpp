#include "VisuDrawing.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace spectrum_colors;

// One column of the box as letters, top row first: Y yellow, C cream,
// K black, S sky blue, G grey, o a bar colour (green 80), ? anything else.
std::string column(const QImage& box, int x) {
  std::string s;
  for (int y = 0; y < box.height(); ++y) {
    const QRgb c = box.pixel(x, y);
    if (c == kYellow)
      s += 'Y';
    else if (c == kCream)
      s += 'C';
    else if (c == kBlack)
      s += 'K';
    else if (c == kPeak)
      s += 'S';
    else if (c == kSeparator)
      s += 'G';
    else if (qGreen(c) == 80)
      s += 'o';
    else
      s += '?';
  }
  return s;
}

QImage box(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));  // whatever the last frame left
  return image;
}

SpectrumData bins(std::initializer_list<std::pair<int, float>> values) {
  SpectrumData fft{};
  for (const auto& [index, value] : values) fft[size_t(index)] = value;
  return fft;
}

struct LineCase {
  float v;
  const char* lines;    // mode 0, H = 6
  const char* curtain;  // mode 6
};

class LineModes : public testing::TestWithParam<LineCase> {};

TEST_P(LineModes, ColumnsRiseAndHangByTheirBin) {
  const SpectrumData fft = bins({{2, GetParam().v}});
  QImage lines = box(5, 6);
  drawSpectrumLines(lines, fft, true);
  QImage curtain = box(5, 6);
  drawSpectrumCurtain(curtain, fft, true);
  EXPECT_EQ(column(lines, 2), GetParam().lines);
  EXPECT_EQ(column(curtain, 2), GetParam().curtain);
  for (int x : {0, 1, 3, 4}) {
    EXPECT_EQ(column(lines, x), "KKKKKK");
    EXPECT_EQ(column(curtain, x), "KKKKKK");
  }
}

// 4·H·v = 24v rows of yellow, 2·H·v = 12v rows of cream, halves to even.
INSTANTIATE_TEST_SUITE_P(Table, LineModes,
                         testing::Values(LineCase{0.0f, "KKKKKK", "KKKKKK"},
                                         LineCase{0.0625f, "KKKKYY", "CKKKKK"},  // 1.5 -> 2 and 0.75 -> 1
                                         LineCase{0.125f, "KKKYYY", "CCKKKK"},   // 3 and 1.5 -> 2
                                         LineCase{0.25f, "YYYYYY", "CCCKKK"},    // 6 and 3
                                         LineCase{10.0f, "YYYYYY", "CCCCCC"},    // far beyond the box
                                         LineCase{1e17f, "YYYYYY", "CCCCCC"},    // still a 64-bit count
                                         LineCase{-0.1f, "KKKKKK", "KKKKKK"}));  // no negative lines

TEST(LineModes, StoppedChannelDrawsAllBlack) {
  const SpectrumData fft = bins({{0, 1.0f}, {1, 1.0f}});
  QImage lines = box(2, 4);
  drawSpectrumLines(lines, fft, false);
  QImage curtain = box(2, 4);
  drawSpectrumCurtain(curtain, fft, false);
  for (int x : {0, 1}) {
    EXPECT_EQ(column(lines, x), "KKKK");
    EXPECT_EQ(column(curtain, x), "KKKK");
  }
}

TEST(LineModes, ANonFiniteBinEndsTheFrameThere) {
  const SpectrumData fft = bins({{0, 1.0f}, {1, std::numeric_limits<float>::quiet_NaN()}, {2, 1.0f}});
  QImage lines = box(3, 2);
  drawSpectrumLines(lines, fft, true);
  EXPECT_EQ(column(lines, 0), "YY");
  EXPECT_EQ(column(lines, 1), "??");
  EXPECT_EQ(column(lines, 2), "??");
}

// Bars of a box 8 wide: two bars (nb = 2) plus the clipped third, 70 bins
// each; bin 70 * b carries the bar's whole sum, avg = sum / 4.
SpectrumData barSums(float first, float second = 0.0f) { return bins({{0, first}, {70, second}}); }

struct BarCase {
  const char* name;
  int mode;
  float sum;        // of bar 0; H = 6, level = round(5 * 6 * sum / 4)
  const char* bar;  // bar 0's columns 0..2
};

class BarModes : public testing::TestWithParam<BarCase> {};

TEST_P(BarModes, DrawTheBarTheStripesAndTheMark) {
  const BarCase& c = GetParam();
  QImage image = box(8, 6);
  QList<float> peaks(3, 0.0f);
  drawSpectrumBars(image, barSums(c.sum), c.mode, peaks);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(column(image, x), c.bar) << "column " << x;
  EXPECT_EQ(column(image, 3), "GGGGGG");
  EXPECT_EQ(column(image, 7), "GGGGGG");
}

INSTANTIATE_TEST_SUITE_P(Table, BarModes,
                         testing::Values(
                             // avg 0: top = H - 1, only the bottom row; the peak mark jumps there.
                             BarCase{"silent_plain", 3, 0.0f, "KKKKKo"},
                             // The mark starts at row 0 and sinks slowly towards the bar.
                             BarCase{"silent_marked", 4, 0.0f, "SKKKKo"}, BarCase{"silent_striped", 1, 0.0f, "KKKKKo"},
                             // level 3 (7.5 * 0.4 = 3): top 2.
                             BarCase{"plain", 3, 0.4f, "KKoooo"}, BarCase{"striped", 1, 0.4f, "KKKoKo"},
                             BarCase{"striped_marked", 2, 0.4f, "SKKoKo"}, BarCase{"rising_mark", 5, 0.4f, "KKSoKo"},
                             // sum 2.4: level 18, top |5 - 18| = 13: folded out of the box.
                             BarCase{"folded_beyond_box", 3, 2.4f, "KKKKKK"},
                             // sum 1.2: level 9, top |5 - 9| = 4: an overshooting bar shows short.
                             BarCase{"folded_short", 3, 1.2f, "KKKKoo"},
                             BarCase{"negative_sum_counts_as_positive", 3, -0.4f, "KKoooo"}),
                         [](const testing::TestParamInfo<BarCase>& info) { return info.param.name; });

TEST(BarModes, OvershootingBarOfTheDesignBoxFoldsBack) {
  // W 96, H 25: 24 bars of 5 bins; avg 0.3 gives level round(37.5) = 38 and
  // top |24 - 38| = 14.
  const SpectrumData fft = bins({{0, 1.2f}});  // the bar's five bins sum to 1.2
  QImage image = box(96, 25);
  QList<float> peaks(25, 0.0f);
  drawSpectrumBars(image, fft, 3, peaks);
  EXPECT_EQ(column(image, 0), std::string(14, 'K') + std::string(11, 'o'));
  EXPECT_EQ(column(image, 4), std::string(24, 'K') + "o");
}

TEST(BarModes, LevelsRoundHalvesToEven) {
  // H 8: level = 10 * sum; 2.5 -> 2 gives top 5, 7.5 -> 8 gives top 1.
  QList<float> peaks(3, 0.0f);
  QImage down = box(8, 8);
  drawSpectrumBars(down, barSums(0.25f), 3, peaks);
  EXPECT_EQ(column(down, 0), "KKKKKooo");
  QImage up = box(8, 8);
  drawSpectrumBars(up, barSums(0.75f), 3, peaks);
  EXPECT_EQ(column(up, 0), "Kooooooo");
}

TEST(BarModes, GradientRunsFromOrangeRedAtTheTopToBlueAtTheBottom) {
  QImage image = box(4, 4);
  QList<float> peaks(2, 0.0f);
  // sum 2: level round(5 * 4 * 0.5) = 10, top |3 - 10| = 7 > H: folds away;
  // sum 0.6: level 3, top 0: the whole bar.
  drawSpectrumBars(image, bins({{0, 0.6f}}), 3, peaks);
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 80, 0));
  EXPECT_EQ(image.pixel(1, 1), qRgb(191, 80, 64));   // 191.25, 63.75
  EXPECT_EQ(image.pixel(2, 2), qRgb(128, 80, 128));  // 127.5 both: halves to even
  EXPECT_EQ(image.pixel(0, 3), qRgb(64, 80, 191));
}

// Peak rows after each frame of a bar whose top jumps between two rows.
std::vector<int> peakRows(int mode, int firstTop, int thenTop, int frames) {
  const int h = 25;
  auto sumFor = [h](int top) { return float((h - 1 - top) * 4.0 / (5.0 * h)); };
  QList<float> peaks(25, float(firstTop));  // the mark had settled on the bar
  QImage image = box(96, h);
  std::vector<int> rows;
  SpectrumData fft{};
  fft[0] = sumFor(firstTop);
  drawSpectrumBars(image, fft, mode, peaks);
  rows.push_back(int(std::floor(peaks[0])));
  fft[0] = sumFor(thenTop);
  for (int f = 0; f < frames; ++f) {
    drawSpectrumBars(image, fft, mode, peaks);
    rows.push_back(int(std::floor(peaks[0])));
  }
  return rows;
}

TEST(PeakMarks, SinkOneRowInFiveFramesAboveAFallenBarInModesOneToFour) {
  for (int mode : {1, 2, 3, 4}) {
    const std::vector<int> rows = peakRows(mode, 2, 20, 100);
    EXPECT_EQ(rows[0], 2);
    EXPECT_EQ(rows[1], 2);
    EXPECT_EQ(rows[6], 3);
    EXPECT_EQ(rows[11], 4);
    EXPECT_EQ(rows[100], 20);
    // A rising bar takes the mark along at once.
    EXPECT_EQ(peakRows(mode, 20, 2, 1)[1], 2);
  }
}

TEST(PeakMarks, ClimbTowardsARisenBarInModeFiveAndDropAtOnce) {
  const std::vector<int> rows = peakRows(5, 20, 2, 100);
  EXPECT_EQ(rows[0], 20);
  EXPECT_EQ(rows[1], 19);   // 19.8
  EXPECT_EQ(rows[6], 18);   // 18.8
  EXPECT_EQ(rows[100], 2);  // reached the bar and stays on it
  EXPECT_EQ(peakRows(5, 2, 20, 1)[1], 20);
}

TEST(PeakMarks, TheMarkWinsOverTheStripesAndIsShownOnlyInModesTwoFourFive) {
  for (int mode = 1; mode <= 5; ++mode) {
    QImage image = box(8, 6);
    QList<float> peaks{2.0f, 0.0f, 0.0f};
    // sum 0 -> top 5; a mark above a falling bar stays at row 2 (2.2 now).
    drawSpectrumBars(image, barSums(0.0f), mode, peaks);
    const bool shown = mode == 2 || mode == 4 || mode == 5;
    if (mode == 5)
      EXPECT_EQ(column(image, 0), "KKKKKS");  // mode 5 drops the mark onto the bar
    else
      EXPECT_EQ(column(image, 0)[2], shown ? 'S' : 'K') << "mode " << mode;
  }
}

TEST(BarModes, NarrowBoxDrawsNothingButLineModesStillDraw) {
  const SpectrumData fft = bins({{0, 1.0f}, {1, 1.0f}, {2, 1.0f}});
  QList<float> peaks(1, 0.0f);
  QImage bars = box(3, 5);
  const QImage before = bars;
  for (int mode = 1; mode <= 5; ++mode) {
    drawSpectrum(bars, fft, mode, true, peaks);
    EXPECT_EQ(bars, before);
  }
  QImage lines = box(3, 5);
  drawSpectrum(lines, fft, 0, true, peaks);
  EXPECT_EQ(column(lines, 2), "YYYYY");
  QImage curtain = box(3, 5);
  drawSpectrum(curtain, fft, 6, true, peaks);
  EXPECT_EQ(column(curtain, 2), "CCCCC");
}

TEST(BarModes, EveryPixelOfTheBoxIsOverwrittenAndShortPeakArraysGrow) {
  QImage image = box(97, 25);  // the last bar is clipped to one column
  QList<float> peaks;
  drawSpectrumBars(image, SpectrumData{}, 1, peaks);
  EXPECT_EQ(peaks.size(), 25);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_NE(image.pixel(x, y), qRgb(1, 2, 3)) << x << "," << y;
}

TEST(BarModes, OffAndUnknownModesDrawNothing) {
  QList<float> peaks(25, 0.0f);
  for (int mode : {-1, 7, 42}) {
    QImage image = box(96, 25);
    const QImage before = image;
    drawSpectrum(image, bins({{0, 1.0f}}), mode, true, peaks);
    EXPECT_EQ(image, before);
  }
}

// The bounding box of the pixels in which two frames differ.
QRect differingPixels(const QImage& a, const QImage& b) {
  QRect box;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

// The box is shown again only where a frame changed it: the returned box
// must hold every changed pixel, and a repeated frame changes nothing.
TEST(ChangedArea, IsTheBoundingBoxOfTheChangedPixelsInEveryMode) {
  const SpectrumData quiet = bins({{5, 0.05f}, {40, 0.02f}});
  const SpectrumData loud = bins({{5, 0.05f}, {9, 0.3f}, {13, 0.1f}, {40, 0.02f}});
  for (int mode = 0; mode < kVisuModes; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    QList<float> peaks;
    QImage image = box(97, 25);
    EXPECT_EQ(drawSpectrum(image, quiet, mode, true, peaks), image.rect());  // over the last frame
    // Settled: the rising and falling marks have reached their bars.
    for (int i = 0; i < 200; ++i) drawSpectrum(image, quiet, mode, true, peaks);
    EXPECT_TRUE(drawSpectrum(image, quiet, mode, true, peaks).isEmpty());
    const QImage before = image.copy();
    const QRect changed = drawSpectrum(image, loud, mode, true, peaks);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed, differingPixels(before, image));
  }
  QImage other(8, 4, QImage::Format_ARGB32);  // converted: all of it is new
  QList<float> peaks;
  EXPECT_EQ(drawSpectrum(other, quiet, 0, true, peaks), other.rect());
}

TEST(VisuMode, DoubleClickStepsThroughAllModesAndOff) {
  std::vector<int> seen;
  int mode = 2;
  for (int i = 0; i < 8; ++i) seen.push_back(mode = nextVisuMode(mode));
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 5, 6, -1, 0, 1, 2}));
  EXPECT_EQ(nextVisuMode(42), -1);
  EXPECT_EQ(nextVisuMode(-7), -1);
  EXPECT_EQ(nextVisuMode(std::numeric_limits<int>::max()), -1);
}

}  // namespace

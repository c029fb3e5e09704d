/*
 * Draws one spectrum frame into a box image in one of three styles chosen by visuMode: lines
 * rising from the bottom, bars four columns wide with optional stripes and peak marks, or a
 * curtain hanging from the top. Each style first makes the image 32-bit and scales the bin values
 * by the box height. Values are rounded with roundedPixels, and the frame stops at the first value
 * too large to round. nextVisuMode steps through the modes.
 */
#include "VisuDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

using namespace spectrum_colors;

namespace {

// Pixels from y = from towards y = to, the end excluded (a pen line on one
// column), clipped to the box.
void columnLine(QImage& box, int x, int64_t from, int64_t to, QRgb color) {
  if (x < 0 || x >= box.width() || from == to) return;
  const int64_t step = to > from ? 1 : -1;
  // Clamping to -1..height keeps the loop short for huge ends, while ends outside the box still
  // stay outside it.
  const int64_t first = std::clamp<int64_t>(from, -1, box.height());
  const int64_t last = std::clamp<int64_t>(to - step, -1, box.height());
  for (int64_t y = std::min(first, last); y <= std::max(first, last); ++y)
    if (y >= 0 && y < box.height()) reinterpret_cast<QRgb*>(box.scanLine(int(y)))[x] = color;
}

// Rounded to the nearest integer, halves to even; nullopt when the value
// does not fit a 64-bit integer (which ends the frame).
std::optional<int64_t> roundedPixels(double value) {
  // Below 2^63 with room for the few pixels added to it.
  if (!std::isfinite(value) || std::fabs(value) > 9.2e18) return std::nullopt;
  return int64_t(std::nearbyint(value));
}

float bin(const SpectrumData& fft, int64_t index) {
  // Indices outside the spectrum read as zero, so a short spectrum draws flat levels past its end.
  return index >= 0 && index < int64_t(fft.size()) ? fft[size_t(index)] : 0.0f;
}

bool prepared(QImage& box) {
  if (box.isNull()) return false;
  // Rows are written below through QRgb pointers, which needs a 32-bit pixel format.
  if (box.format() != QImage::Format_RGB32) box = box.convertToFormat(QImage::Format_RGB32);
  return true;
}

}  // namespace

void DrawSpectrumLines(QImage& box, const SpectrumData& fft, bool channelActive) {
  if (!prepared(box)) return;
  const int h = box.height();
  const QRgb color = channelActive ? kYellow : kBlack;
  for (int i = 0; i <= box.width(); ++i) {
    const std::optional<int64_t> level = roundedPixels(4.0 * h * double(bin(fft, i)));
    if (!level) return;
    // Level rows are painted up from the bottom and the rest black: h 16 and level 4 give end 11,
    // so rows 12..15 are yellow and rows 0..11 black. A level at or below zero leaves the whole
    // column black.
    const int64_t end = h - 1 - *level;
    columnLine(box, i, h, end, color);
    columnLine(box, i, end, -1, kBlack);
  }
}

void DrawSpectrumCurtain(QImage& box, const SpectrumData& fft, bool channelActive) {
  if (!prepared(box)) return;
  const int h = box.height();
  const QRgb color = channelActive ? kCream : kBlack;
  for (int i = 0; i <= box.width(); ++i) {
    const std::optional<int64_t> level = roundedPixels(2.0 * h * double(bin(fft, i)));
    if (!level) return;
    // Rows 0..level-1 take the colour and the rest turn black; the scale is half that of the
    // lines.
    columnLine(box, i, -1, *level, color);
    columnLine(box, i, *level, h, kBlack);
  }
}

void DrawSpectrumBars(QImage& box, const SpectrumData& fft, int visuMode, QList<float>& peakLevels) {
  if (!prepared(box)) return;
  const int w = box.width();
  const int h = box.height();
  const int bars = w / 4;
  if (bars < 1) return;
  // Each bar takes four columns, three coloured and one separator, and sums per bins: a 76-pixel
  // box gives 19 bars of 7 bins.
  const int per = std::max(1, 140 / bars);
  const bool striped = visuMode == 1 || visuMode == 2 || visuMode == 5;
  const bool marks = visuMode == 2 || visuMode == 4 || visuMode == 5;
  if (peakLevels.size() < bars + 1) peakLevels.resize(bars + 1, 0.0f);

  for (int b = 0; b <= bars; ++b) {
    float sum = 0.0f;
    for (int j = 0; j < per; ++j) sum += bin(fft, int64_t(per) * b + j);
    const double avg = std::fabs(sum / 4.0);
    const std::optional<int64_t> level = roundedPixels(5.0 * h * avg);
    if (!level) return;
    // top is the first coloured row counted from the top; llabs folds a level above the box back
    // down, so h 16 and level 20 give top 5.
    const int64_t top = std::llabs((h - 1) - *level);

    float& peak = peakLevels[b];
    // Rows count down from the top. In mode 5 a mark below a taller bar rises 0.2 rows a frame. In
    // the other modes a mark above a shorter bar falls 0.2 rows a frame. Otherwise the mark jumps
    // to the bar's top.
    if (visuMode == 5)
      peak = top < peak && peak > 0.0f ? float(double(peak) - 0.2) : float(top);
    else
      peak = top > peak && h > peak ? float(double(peak) + 0.2) : float(top);
    const double peakRow = std::floor(double(peak));

    const int left = 4 * b;
    for (int k = 0; k < h; ++k) {
      QRgb color = kBlack;
      // Red fades from top to bottom while blue grows: h 16 and row 8 give 128 for both.
      if (k >= top)
        color = qRgb(int(std::nearbyint(double(h - k) / h * 255)), 80, int(std::nearbyint(double(k) / h * 255)));
      if (striped && k % 2 == 0) color = kBlack;
      // A peak mark wins over the stripe on its row.
      if (marks && k == peakRow) color = kPeak;
      QRgb* row = reinterpret_cast<QRgb*>(box.scanLine(k));
      for (int x = left; x < std::min(left + 3, w); ++x) row[x] = color;
    }
    columnLine(box, left + 3, 0, h, kSeparator);
  }
}

void DrawSpectrum(QImage& box, const SpectrumData& fft, int visuMode, bool channelActive, QList<float>& peakLevels) {
  // Modes outside 0..6 draw nothing and leave the box as it was.
  if (visuMode == 0)
    DrawSpectrumLines(box, fft, channelActive);
  else if (visuMode >= 1 && visuMode <= 5)
    DrawSpectrumBars(box, fft, visuMode, peakLevels);
  else if (visuMode == 6)
    DrawSpectrumCurtain(box, fft, channelActive);
}

int nextVisuMode(int visuMode) {
  // The last mode, and any value outside the range, goes back to kVisuOff.
  return visuMode >= kVisuOff && visuMode < kVisuModes - 1 ? visuMode + 1 : kVisuOff;
}

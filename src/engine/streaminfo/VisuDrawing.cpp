#include "VisuDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

using namespace spectrum_colors;

namespace {

// Writes pixels and keeps the bounding box of those that changed, so that
// only a changed frame is shown again, and only where it changed.
class PixelWriter {
 public:
  explicit PixelWriter(QImage& box)
      : box_(box), pixels_(reinterpret_cast<QRgb*>(box.bits())), stride_(box.bytesPerLine() / sizeof(QRgb)) {}

  void set(int x, int y, QRgb color) {
    QRgb& pixel = pixels_[size_t(y) * stride_ + size_t(x)];
    if (pixel == color) return;
    pixel = color;
    left_ = std::min(left_, x);
    right_ = std::max(right_, x);
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
  }

  // Pixels from y = from towards y = to, the end excluded (a pen line on
  // one column), clipped to the box.
  void columnLine(int x, int64_t from, int64_t to, QRgb color) {
    if (x < 0 || x >= box_.width() || from == to) return;
    const int64_t step = to > from ? 1 : -1;
    const int64_t first = std::clamp<int64_t>(from, -1, box_.height());
    const int64_t last = std::clamp<int64_t>(to - step, -1, box_.height());
    const int64_t top = std::max<int64_t>(0, std::min(first, last));
    const int64_t bottom = std::min<int64_t>(box_.height() - 1, std::max(first, last));
    for (int64_t y = top; y <= bottom; ++y) set(x, int(y), color);
  }

  QRect changed() const { return left_ <= right_ ? QRect(QPoint(left_, top_), QPoint(right_, bottom_)) : QRect(); }

 private:
  QImage& box_;
  QRgb* pixels_;
  size_t stride_;
  int left_ = std::numeric_limits<int>::max(), right_ = -1;
  int top_ = std::numeric_limits<int>::max(), bottom_ = -1;
};

// Rounded to the nearest integer, halves to even; nullopt when the value
// does not fit a 64-bit integer (which ends the frame).
std::optional<int64_t> roundedPixels(double value) {
  // Below 2^63 with room for the few pixels added to it.
  if (!std::isfinite(value) || std::fabs(value) > 9.2e18) return std::nullopt;
  return int64_t(std::nearbyint(value));
}

float bin(const SpectrumData& fft, int64_t index) {
  return index >= 0 && index < int64_t(fft.size()) ? fft[size_t(index)] : 0.0f;
}

// Null for a null box; the whole box when it had to be converted first.
std::optional<QRect> prepared(QImage& box) {
  if (box.isNull()) return std::nullopt;
  if (box.format() == QImage::Format_RGB32) return QRect();
  box = box.convertToFormat(QImage::Format_RGB32);
  return box.rect();
}

}  // namespace

QRect drawSpectrumLines(QImage& box, const SpectrumData& fft, bool channelActive) {
  const std::optional<QRect> converted = prepared(box);
  if (!converted) return {};
  PixelWriter pixels(box);
  const int h = box.height();
  const QRgb color = channelActive ? kYellow : kBlack;
  for (int i = 0; i <= box.width(); ++i) {
    const std::optional<int64_t> level = roundedPixels(4.0 * h * double(bin(fft, i)));
    if (!level) break;
    const int64_t end = h - 1 - *level;
    pixels.columnLine(i, h, end, color);
    pixels.columnLine(i, end, -1, kBlack);
  }
  return *converted | pixels.changed();
}

QRect drawSpectrumCurtain(QImage& box, const SpectrumData& fft, bool channelActive) {
  const std::optional<QRect> converted = prepared(box);
  if (!converted) return {};
  PixelWriter pixels(box);
  const int h = box.height();
  const QRgb color = channelActive ? kCream : kBlack;
  for (int i = 0; i <= box.width(); ++i) {
    const std::optional<int64_t> level = roundedPixels(2.0 * h * double(bin(fft, i)));
    if (!level) break;
    pixels.columnLine(i, -1, *level, color);
    pixels.columnLine(i, *level, h, kBlack);
  }
  return *converted | pixels.changed();
}

QRect drawSpectrumBars(QImage& box, const SpectrumData& fft, int visuMode, QList<float>& peakLevels) {
  const std::optional<QRect> converted = prepared(box);
  if (!converted) return {};
  PixelWriter pixels(box);
  const int w = box.width();
  const int h = box.height();
  const int bars = w / 4;
  if (bars < 1) return *converted;
  const int per = std::max(1, 140 / bars);
  const bool striped = visuMode == 1 || visuMode == 2 || visuMode == 5;
  const bool marks = visuMode == 2 || visuMode == 4 || visuMode == 5;
  if (peakLevels.size() < bars + 1) peakLevels.resize(bars + 1, 0.0f);

  // The bars' colour of each row, red at the top fading to blue at the bottom.
  std::vector<QRgb> gradient(static_cast<size_t>(h));
  for (int k = 0; k < h; ++k)
    gradient[size_t(k)] =
        qRgb(int(std::nearbyint(double(h - k) / h * 255)), 80, int(std::nearbyint(double(k) / h * 255)));

  for (int b = 0; b <= bars; ++b) {
    float sum = 0.0f;
    for (int j = 0; j < per; ++j) sum += bin(fft, int64_t(per) * b + j);
    const double avg = std::fabs(sum / 4.0);
    const std::optional<int64_t> level = roundedPixels(5.0 * h * avg);
    if (!level) break;
    const int64_t top = std::llabs((h - 1) - *level);

    float& peak = peakLevels[b];
    if (visuMode == 5)
      peak = top < peak && peak > 0.0f ? float(double(peak) - 0.2) : float(top);
    else
      peak = top > peak && h > peak ? float(double(peak) + 0.2) : float(top);
    const double peakRow = std::floor(double(peak));

    const int left = 4 * b;
    for (int k = 0; k < h; ++k) {
      QRgb color = kBlack;
      if (k >= top) color = gradient[size_t(k)];
      if (striped && k % 2 == 0) color = kBlack;
      if (marks && k == peakRow) color = kPeak;
      for (int x = left; x < std::min(left + 3, w); ++x) pixels.set(x, k, color);
    }
    pixels.columnLine(left + 3, 0, h, kSeparator);
  }
  return *converted | pixels.changed();
}

QRect drawSpectrum(QImage& box, const SpectrumData& fft, int visuMode, bool channelActive, QList<float>& peakLevels) {
  if (visuMode == 0) return drawSpectrumLines(box, fft, channelActive);
  if (visuMode >= 1 && visuMode <= 5) return drawSpectrumBars(box, fft, visuMode, peakLevels);
  if (visuMode == 6) return drawSpectrumCurtain(box, fft, channelActive);
  return {};
}

int nextVisuMode(int visuMode) { return visuMode >= kVisuOff && visuMode < kVisuModes - 1 ? visuMode + 1 : kVisuOff; }

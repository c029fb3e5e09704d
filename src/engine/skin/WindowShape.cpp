/*
 * Builds the skinned window's shape from its picture and pulls a moved window onto work-area
 * edges. buildWindowRegion scans the picture row by row into runs of non-key pixels, merges
 * consecutive rows with equal runs into bands, and hands the rectangles to QRegion in banded
 * order.
 */
#include "WindowShape.h"

#include <QList>
#include <cstdlib>
#include <cstring>

namespace {

// Runs of window pixels in one row, as [left, right) pairs.
using Runs = QList<std::pair<int, int>>;

// Assumes three bytes per pixel, as in RGB888. Example: width 5 with key pixels at 0 and 3 gives
// runs {1,3} and {4,5}.
Runs windowRuns(const uchar* row, int width, const uchar key[3]) {
  Runs runs;
  int x = 0;
  while (x < width) {
    while (x < width && std::memcmp(row + 3 * x, key, 3) == 0) ++x;
    if (x == width) break;
    const int left = x;
    while (x < width && std::memcmp(row + 3 * x, key, 3) != 0) ++x;
    runs.append({left, x});
  }
  return runs;
}

}  // namespace

QRegion buildWindowRegion(QImage& picture) {
  if (picture.isNull()) return {};
  // The key colour is read before the conversion so that it comes from the original pixels.
  const QRgb keyPixel = picture.pixel(0, picture.height() - 1);
  if (picture.format() != QImage::Format_RGB888) picture = picture.convertToFormat(QImage::Format_RGB888);
  const uchar key[3] = {uchar(qRed(keyPixel)), uchar(qGreen(keyPixel)), uchar(qBlue(keyPixel))};

  // Rows with the same runs as the row above extend its band; the bands
  // then already are the region's canonical form.
  QList<QRect> rects;
  Runs bandRuns;
  qsizetype bandStart = 0;
  for (int y = 0; y < picture.height(); ++y) {
    Runs runs = windowRuns(picture.constScanLine(y), picture.width(), key);
    // An empty row never extends a band, so a gap of key-colour rows keeps the bands above and
    // below it apart.
    if (y > 0 && runs == bandRuns && !runs.isEmpty()) {
      for (qsizetype i = bandStart; i < rects.size(); ++i) rects[i].setBottom(y);
      continue;
    }
    bandStart = rects.size();
    for (const auto& [left, right] : runs) rects.append(QRect(left, y, right - left, 1));
    bandRuns = std::move(runs);
  }
  QRegion region;
  region.setRects(rects.constData(), int(rects.size()));
  return region;
}

QPoint snapToWorkArea(const QRect& proposed, const QRect& workArea, int distance) {
  QPoint position = proposed.topLeft();
  const auto near = [distance](int a, int b) { return std::abs(a - b) <= distance; };
  // Right is tried only when left is not near, so left wins for a window about as wide as the work
  // area.
  if (near(proposed.left(), workArea.left()))
    position.setX(workArea.left());
  else if (near(proposed.x() + proposed.width(), workArea.x() + workArea.width()))
    position.setX(workArea.x() + workArea.width() - proposed.width());
  if (near(proposed.top(), workArea.top()))
    position.setY(workArea.top());
  else if (near(proposed.y() + proposed.height(), workArea.y() + workArea.height()))
    position.setY(workArea.y() + workArea.height() - proposed.height());
  return position;
}

#include "Scroller.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Where each character of text begins, a surrogate pair counting as one.
std::vector<qsizetype> characterStarts(const QString& text) {
  std::vector<qsizetype> starts;
  for (qsizetype i = 0; i < text.size(); ++i) {
    starts.push_back(i);
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
  }
  return starts;
}

// Character number i (from 0) of text.
QString characterAt(const QString& text, const std::vector<qsizetype>& starts, size_t i) {
  const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : text.size();
  return text.mid(starts[i], end - starts[i]);
}

qint64 floorDiv(qint64 a, qint64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// Copy k and character i (from 1) of the first idle piece that can reach
// into the box: the pieces before it lie wholly left of the box, and none
// of them would have ended the frame.
std::pair<qint64, qint64> firstIdleCell(qint64 n, const ScrollMetrics& m, int boxWidth, int offset) {
  if (!m.overhang) return {0, 1};
  const qint64 w = m.textWidth, d = m.cellWidth;
  const qint64 reach = d + *m.overhang;  // a character at x shows when x + reach > 0
  // Whole copies whose last character does not show and whose successor
  // does not start beyond the box.
  const qint64 copies =
      std::max<qint64>(0, std::min(floorDiv(offset - n * d - reach, w), floorDiv(offset + boxWidth, w) - 1) + 1);
  // Then the characters of that copy that do not show; its last one stays.
  const qint64 skipped = std::clamp<qint64>(floorDiv(offset - w * copies - reach, d), 0, n - 1);
  return {copies, skipped + 1};
}

QList<ScrollPiece> piecesOf(const QString& text, const std::vector<qsizetype>& starts, const ScrollMetrics& metrics,
                            int boxWidth, int offset, bool playing) {
  const qint64 w = metrics.textWidth;
  if (playing) {
    QList<ScrollPiece> pieces{{text, QPoint(-offset, 0)}};
    if (offset >= w - boxWidth) pieces.append({text, QPoint(int(w - offset), 0)});
    return pieces;
  }
  const qint64 n = qint64(starts.size());
  const qint64 d = metrics.cellWidth;
  if (n == 0 || boxWidth <= 0 || d <= 0 || w <= 0) return {};
  QList<ScrollPiece> pieces;
  auto [k, i] = firstIdleCell(n, metrics, boxWidth, offset);
  do {
    const qint64 x = w * k + i * d - offset;
    pieces.append({characterAt(text, starts, size_t(i - 1)), QPoint(int(x), scrollWaveY(int(x), boxWidth))});
    if (++i > n) {
      ++k;
      i = 1;
    }
  } while (boxWidth >= w * k + (i - 1) * d - offset);
  return pieces;
}

// The text laid out once as the painter would draw it in one piece: every
// glyph with its place and ink, so that a frame draws only the glyphs that
// reach into the box.
class GlyphLine {
 public:
  GlyphLine(const QString& text, const QFont& font, QPaintDevice* device) {
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(0);
    const bool oneLine = line.isValid() && line.textLength() == text.size() && !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine) return;  // a line separator: drawn the slow way
    valid_ = true;
    const QPointF baseline(0, line.y() + line.ascent());
    runs_ = layout.glyphRuns();
    for (qsizetype r = 0; r < runs_.size(); ++r) {
      const QGlyphRun& run = runs_[r];
      const QRawFont font = run.rawFont();
      QHash<quint32, QRectF> inks;
      const QList<quint32> indexes = run.glyphIndexes();
      const QList<QPointF> positions = run.positions();
      for (qsizetype g = 0; g < indexes.size(); ++g) {
        auto ink = inks.find(indexes[g]);
        if (ink == inks.end()) ink = inks.insert(indexes[g], font.boundingRect(indexes[g]));
        const QPointF at = positions[g] - baseline;
        glyphs_.push_back({r, indexes[g], at, at.x() + ink->left(), at.x() + ink->right()});
        widest_ = std::max(widest_, ink->width());
      }
      // The run keeps only its font and decorations; its glyphs are above.
      runs_[r].setGlyphIndexes({});
      runs_[r].setPositions({});
    }
    byLeft_.resize(glyphs_.size());
    for (size_t g = 0; g < glyphs_.size(); ++g) byLeft_[g] = g;
    std::stable_sort(byLeft_.begin(), byLeft_.end(),
                     [this](size_t a, size_t b) { return glyphs_[a].left < glyphs_[b].left; });
  }

  bool isValid() const { return valid_; }
  // The left edge of the leftmost ink, from the baseline's start.
  qreal inkLeft() const { return byLeft_.empty() ? 0 : glyphs_[byLeft_.front()].left; }

  // Draws the glyphs whose ink meets x 0 .. boxWidth, with the line's
  // baseline starting at origin, in the order the whole line is drawn.
  void draw(QPainter& painter, QPointF origin, int boxWidth) const {
    const qreal from = -origin.x(), to = from + boxWidth;
    auto first = std::lower_bound(byLeft_.begin(), byLeft_.end(), from - widest_,
                                  [this](size_t g, qreal x) { return glyphs_[g].left < x; });
    std::vector<size_t> shown;
    for (auto it = first; it != byLeft_.end() && glyphs_[*it].left < to; ++it)
      if (glyphs_[*it].right > from) shown.push_back(*it);
    std::sort(shown.begin(), shown.end());
    // Consecutive glyphs of one run go out as one run.
    for (size_t begin = 0; begin < shown.size();) {
      const qsizetype run = glyphs_[shown[begin]].run;
      QList<quint32> indexes;
      QList<QPointF> positions;
      size_t end = begin;
      for (; end < shown.size() && glyphs_[shown[end]].run == run; ++end) {
        indexes.append(glyphs_[shown[end]].index);
        positions.append(glyphs_[shown[end]].position);
      }
      QGlyphRun part = runs_[run];
      part.setGlyphIndexes(indexes);
      part.setPositions(positions);
      painter.drawGlyphRun(origin, part);
      begin = end;
    }
  }

 private:
  struct Glyph {
    qsizetype run;
    quint32 index;
    QPointF position;   // from the baseline's start
    qreal left, right;  // its ink
  };
  bool valid_ = false;
  QList<QGlyphRun> runs_;       // fonts and decorations
  std::vector<Glyph> glyphs_;   // in drawing order
  std::vector<size_t> byLeft_;  // glyph numbers by the left edge of their ink
  qreal widest_ = 0;
};

// The playing ticker drawn once: the text at 0 and again at W over each
// distinct column of the background, spread over the strip's whole width. A
// frame copies each of its columns from the strip of its background column
// at the offset. The pixels are those of drawing the text into the frame: a
// glyph pixel's blend depends only on its coverage and the pixel under it,
// and a shift by whole pixels keeps every coverage.
class ScrollStrip {
 public:
  // Empty when the background has too many kinds of columns or the strips
  // would be too large; a line whose ink starts left of its origin would
  // show its second copy earlier than the frames do, so it gets none either.
  static std::optional<ScrollStrip> make(const QImage& background, const GlyphLine& line, int textWidth, int ascent,
                                         const QFont& font, const QColor& color) {
    const int w = background.width(), h = background.height();
    if (line.inkLeft() < 0 || textWidth <= 0 || background.format() != QImage::Format_RGB32) return {};
    ScrollStrip strip;
    strip.textWidth_ = textWidth;
    std::vector<int> kinds;  // per kind the x of a column showing it
    for (int x = 0; x < w; ++x) {
      const auto same = [&](int other) {
        for (int y = 0; y < h; ++y)
          if (background.pixel(x, y) != background.pixel(other, y)) return false;
        return true;
      };
      const auto kind = std::find_if(kinds.begin(), kinds.end(), same);
      const int k = int(kind - kinds.begin());
      if (kind == kinds.end()) {
        if (kinds.size() == kMaxKinds) return {};
        kinds.push_back(x);
      }
      if (strip.runs_.empty() || strip.runs_.back().kind != k)
        strip.runs_.push_back({x, x + 1, k});
      else
        strip.runs_.back().end = x + 1;
    }
    const qint64 width = qint64(textWidth) + w;
    if (width * h * qint64(kinds.size()) > kMaxPixels) return {};
    for (int column : kinds) {
      QImage image(int(width), h, QImage::Format_RGB32);
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill_n(row, width, background.pixel(column, y));
      }
      QPainter painter(&image);
      painter.setFont(font);
      painter.setPen(color);
      line.draw(painter, QPointF(0, ascent), int(width));
      line.draw(painter, QPointF(textWidth, ascent), int(width));
      painter.end();
      strip.images_.push_back(std::move(image));
    }
    return strip;
  }

  // Offsets from 0 to W; others are drawn the slow way.
  bool covers(int offset) const { return offset >= 0 && offset <= textWidth_; }

  void compose(QImage& frame, int offset) const {
    for (int y = 0; y < frame.height(); ++y) {
      auto* out = reinterpret_cast<QRgb*>(frame.scanLine(y));
      for (const Run& run : runs_) {
        const auto* in = reinterpret_cast<const QRgb*>(images_[size_t(run.kind)].constScanLine(y)) + offset;
        std::copy(in + run.begin, in + run.end, out + run.begin);
      }
    }
  }

 private:
  static constexpr size_t kMaxKinds = 4;
  static constexpr qint64 kMaxPixels = 1 << 20;  // 4 MB of strips at most
  struct Run {
    int begin, end;  // columns of the frame
    int kind;
  };
  int textWidth_ = 0;
  std::vector<QImage> images_;  // one per kind of column
  std::vector<Run> runs_;
};

// What a frame needs of the text in one font, measured once.
struct ScrollText {
  QString infoText;
  QFont font;
  int dpi = 0;

  QString text;  // with the separator
  ScrollMetrics metrics{0, 0};
  int ascent = 0;
  std::vector<qsizetype> starts;
  std::optional<GlyphLine> line;  // laid out when first played
  // The idle wave's characters, each laid out when first shown.
  QHash<QString, GlyphLine> characters;
  // The strip for one background and colour, made when first played.
  qint64 stripBackground = 0;
  QRgb stripColor = 0;
  std::optional<ScrollStrip> strip;
};

// The measurements of the last text the ticker showed on device.
ScrollText& scrollText(const QString& infoText, const QFont& font, QPaintDevice* device) {
  static ScrollText last;
  const int dpi = device->logicalDpiY();
  if (last.dpi == dpi && last.font == font && last.infoText == infoText) return last;
  const QFontMetrics metrics(font, device);
  last = ScrollText();
  last.infoText = infoText;
  last.font = font;
  last.dpi = dpi;
  last.text = infoText + kScrollSeparator;
  // Wide and fallback glyphs may reach past their cell.
  const int overhang = 2 * std::max(metrics.maxWidth(), metrics.height());
  last.metrics = {metrics.horizontalAdvance(last.text), metrics.horizontalAdvance(QLatin1Char('-')), overhang};
  last.ascent = metrics.ascent();
  last.starts = characterStarts(last.text);
  return last;
}

// One character of the idle wave as drawText would draw it alone, laid out
// once: shaping every character of every frame anew was most of an idle
// frame's cost.
const GlyphLine& idleCharacter(ScrollText& scroll, const QString& character, QPaintDevice* device) {
  // A text of many different characters (a long CJK title) keeps at most
  // this many layouts.
  constexpr qsizetype kMaxCharacters = 1024;
  auto known = scroll.characters.constFind(character);
  if (known != scroll.characters.cend()) return *known;
  if (scroll.characters.size() >= kMaxCharacters) scroll.characters.clear();
  return *scroll.characters.emplace(character, character, scroll.font, device);
}

// The strip of the playing text over background, made when first needed.
const ScrollStrip* playingStrip(ScrollText& scroll, const QImage& background, const QColor& color) {
  if (!scroll.line || !scroll.line->isValid()) return nullptr;
  if (scroll.stripBackground != background.cacheKey() || scroll.stripColor != color.rgba()) {
    scroll.stripBackground = background.cacheKey();
    scroll.stripColor = color.rgba();
    scroll.strip =
        ScrollStrip::make(background, *scroll.line, scroll.metrics.textWidth, scroll.ascent, scroll.font, color);
  }
  return scroll.strip ? &*scroll.strip : nullptr;
}

}  // namespace

int scrollWaveY(int x, int boxWidth) {
  if (boxWidth <= 0) return 0;
  // nearbyint rounds halves to even in the default rounding mode.
  return int(std::nearbyint(std::sin(x / (boxWidth / 8.0) * std::numbers::pi) * 1.5));
}

int nextScrollOffset(int offset, int textWidth) {
  ++offset;
  return textWidth < offset ? 0 : offset;
}

QList<ScrollPiece> scrollPieces(const QString& text, ScrollMetrics metrics, int boxWidth, int offset, bool playing) {
  return piecesOf(text, characterStarts(text), metrics, boxWidth, offset, playing);
}

QImage composeScrollFrame(const QImage& background, const QString& infoText, const QFont& font, const QColor& color,
                          bool playing, int& scrollOffset, QImage&& previous) {
  if (background.isNull()) return {};
  QImage frame = std::move(previous);
  // The last frame's pixels are overwritten in place: no image is made per
  // frame.
  if (frame.size() == background.size() && frame.format() == background.format() &&
      frame.bytesPerLine() == background.bytesPerLine())
    std::memcpy(frame.bits(), background.constBits(), size_t(background.sizeInBytes()));
  else
    frame = background.copy();
  ScrollText& scroll = scrollText(infoText, font, &frame);
  if (playing && !scroll.line) scroll.line.emplace(scroll.text, font, &frame);
  const ScrollStrip* strip = playing ? playingStrip(scroll, background, color) : nullptr;
  if (strip && strip->covers(scrollOffset)) {
    strip->compose(frame, scrollOffset);
  } else {
    QPainter painter(&frame);
    painter.setFont(font);
    painter.setPen(color);
    for (const ScrollPiece& piece :
         piecesOf(scroll.text, scroll.starts, scroll.metrics, frame.width(), scrollOffset, playing)) {
      const QPoint baseline = piece.at + QPoint(0, scroll.ascent);
      const GlyphLine& line = playing ? *scroll.line : idleCharacter(scroll, piece.text, &frame);
      if (line.isValid())
        line.draw(painter, baseline, frame.width());
      else
        painter.drawText(baseline, piece.text);
    }
  }
  scrollOffset = nextScrollOffset(scrollOffset, scroll.metrics.textWidth);
  return frame;
}

QRect changedArea(const QImage& before, const QImage& after) {
  if (before.size() != after.size() || before.format() != after.format() || before.depth() != 32) return after.rect();
  const auto row = [](const QImage& image, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); };
  const size_t rowBytes = size_t(after.width()) * sizeof(QRgb);
  int top = 0, bottom = after.height() - 1;
  while (top <= bottom && std::memcmp(row(before, top), row(after, top), rowBytes) == 0) ++top;
  if (top > bottom) return {};
  while (std::memcmp(row(before, bottom), row(after, bottom), rowBytes) == 0) --bottom;
  int left = after.width(), right = -1;
  for (int y = top; y <= bottom; ++y) {
    const QRgb *was = row(before, y), *is = row(after, y);
    for (int x = 0; x < left; ++x)
      if (was[x] != is[x]) {
        left = x;
        break;
      }
    for (int x = after.width() - 1; x > right; --x)
      if (was[x] != is[x]) {
        right = x;
        break;
      }
  }
  return {QPoint(left, top), QPoint(right, bottom)};
}

QFont defaultScrollFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(12);
  return font;
}

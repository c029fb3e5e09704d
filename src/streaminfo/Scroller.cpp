/*
 * Lays out the scrolling info text of a box and composes its frames. While playing, the text moves
 * left as one string, with a second copy once its end has entered the box. Otherwise each
 * character is placed on its own on a small sine wave. composeScrollFrame draws the pieces over a
 * copy of the background and moves the caller's offset on by one pixel per frame.
 */
#include "Scroller.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace {

// The characters of text, a surrogate pair counting as one.
QStringList characters(const QString& text) {
  QStringList result;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    result.append(text.mid(i, pair ? 2 : 1));
    i += pair ? 1 : 0;
  }
  return result;
}

}  // namespace

int scrollWaveY(int x, int boxWidth) {
  // The period is boxWidth / 4 and y stays within -2..2: with boxWidth 160 and x 10, sin(π/2) ·
  // 1.5 = 1.5 rounds to 2.
  if (boxWidth <= 0) return 0;
  // nearbyint rounds halves to even in the default rounding mode.
  return int(std::nearbyint(std::sin(x / (boxWidth / 8.0) * std::numbers::pi) * 1.5));
}

int nextScrollOffset(int offset, int textWidth) {
  // Offsets run 0..textWidth and then wrap: with textWidth 100, offset 100 becomes 101 and 0 is
  // returned.
  ++offset;
  return textWidth < offset ? 0 : offset;
}

QList<ScrollPiece> scrollPieces(const QString& text, ScrollMetrics metrics, int boxWidth, int offset, bool playing) {
  const int w = metrics.textWidth;
  if (playing) {
    QList<ScrollPiece> pieces{{text, QPoint(-offset, 0)}};
    // The second copy appears once the first one's end reaches the right edge: with w 300 and
    // boxWidth 100 it starts at offset 200, at x 100.
    if (offset >= w - boxWidth) pieces.append({text, QPoint(w - offset, 0)});
    return pieces;
  }
  const QStringList chars = characters(text);
  const int d = metrics.cellWidth;
  if (chars.isEmpty() || boxWidth <= 0 || d <= 0 || w <= 0) return {};
  QList<ScrollPiece> pieces;
  qint64 k = 0;
  qsizetype i = 1;
  do {
    // Character i of repeat k (i counted from 1) sits one cell further right. The loop stops once
    // the next position, less one cell, is past the box. With w 20, cell 5, box 12, offset 0 and
    // four characters, the pieces land at 5, 10 and 15.
    const qint64 x = w * k + i * d - offset;
    pieces.append({chars[i - 1], QPoint(int(x), scrollWaveY(int(x), boxWidth))});
    if (++i > chars.size()) {
      ++k;
      i = 1;
    }
  } while (boxWidth >= w * k + (i - 1) * d - offset);
  return pieces;
}

QImage composeScrollFrame(const QImage& background, const QString& infoText, const QFont& font,
                          const QColor& color, bool playing, int& scrollOffset) {
  if (background.isNull()) return {};
  const QString text = infoText + kScrollSeparator;
  QImage frame = background.copy();
  QPainter painter(&frame);
  painter.setFont(font);
  painter.setPen(color);
  const QFontMetrics metrics = painter.fontMetrics();
  const int w = metrics.horizontalAdvance(text);
  const ScrollMetrics scroll{w, metrics.horizontalAdvance(QLatin1Char('-'))};
  for (const ScrollPiece& piece : scrollPieces(text, scroll, frame.width(), scrollOffset, playing))
    painter.drawText(piece.at + QPoint(0, metrics.ascent()), piece.text);
  painter.end();
  scrollOffset = nextScrollOffset(scrollOffset, w);
  return frame;
}

QFont defaultScrollFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(12);
  return font;
}

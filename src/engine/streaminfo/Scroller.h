// The info ticker: one frame of infoText in the box p_info, composed on a
// copy of the skin background. While a stream plays the text scrolls left
// one pixel per frame and follows itself endlessly; while idle the same
// text travels along a small sine wave, character by character.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <optional>

// Appended to the info text in every frame.
inline const QString kScrollSeparator = QStringLiteral(" +++ ");

// One piece of text of a frame and the top-left corner of its cell.
struct ScrollPiece {
  QString text;
  QPoint at;
  bool operator==(const ScrollPiece&) const = default;
};

struct ScrollMetrics {
  int textWidth;  // W: width of the whole text with its separator
  int cellWidth;  // d: width of "-", one cell of the monospaced font
  // How far a character's ink may reach right of its cell. When set, idle
  // pieces that cannot reach into the box are left out.
  std::optional<int> overhang = std::nullopt;
};

// Where the pieces of one frame stand. text includes the separator;
// boxWidth is the width of p_info and of the frame.
QList<ScrollPiece> scrollPieces(const QString& text, ScrollMetrics metrics, int boxWidth, int offset, bool playing);

// Height of the wave at x in a box of boxWidth pixels: one of -2 .. 2, with
// a period of boxWidth / 4 pixels.
int scrollWaveY(int x, int boxWidth);

// The offset of the next frame: one pixel on, back to 0 after textWidth.
int nextScrollOffset(int offset, int textWidth);

// Composes one frame (tickerTimer): infoText and the separator drawn in
// font and color over a copy of background at the current offset, which
// then moves on. A null background gives a null frame. The text's layout is
// kept from the last call with the same text and font, and only what
// reaches into the box is drawn, so a frame costs the same however long
// the text is. The previous frame, when given, lends its pixels to the new
// one.
QImage composeScrollFrame(const QImage& background, const QString& infoText, const QFont& font, const QColor& color,
                          bool playing, int& scrollOffset, QImage&& previous = {});

// Where after differs from before: the part of a new frame the screen does
// not show yet. All of after when the two differ in size or format.
QRect changedArea(const QImage& before, const QImage& after);

// The scroller's font before a skin sets its colour: a monospaced
// "Courier New" in lime green.
QFont defaultScrollFont();
inline const QColor kDefaultScrollColor{0, 255, 0};

#include "Scroller.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

namespace {

QList<int> xs(const QList<ScrollPiece>& pieces) {
  QList<int> result;
  for (const ScrollPiece& p : pieces) result.append(p.at.x());
  return result;
}

struct PlayingCase {
  int textWidth, offset;
  QList<int> copies;  // x of each copy of the text
};

class PlayingTicker : public testing::TestWithParam<PlayingCase> {};

TEST_P(PlayingTicker, SecondCopyFollowsOnceTheFirstLeavesRoom) {
  const PlayingCase& c = GetParam();
  const QList<ScrollPiece> pieces = scrollPieces("text", {c.textWidth, 7}, 183, c.offset, true);
  EXPECT_EQ(xs(pieces), c.copies);
  for (const ScrollPiece& p : pieces) {
    EXPECT_EQ(p.text, "text");
    EXPECT_EQ(p.at.y(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PlayingTicker,
                         testing::Values(PlayingCase{300, 0, {0}}, PlayingCase{300, 116, {-116}},
                                         PlayingCase{300, 117, {-117, 183}}, PlayingCase{300, 250, {-250, 50}},
                                         PlayingCase{300, 300, {-300, 0}},
                                         // narrower than the box: always two copies
                                         PlayingCase{50, 0, {0, 50}}, PlayingCase{50, 50, {-50, 0}},
                                         // the text shrank below the offset: drawn at the old offset
                                         PlayingCase{50, 80, {-80, -30}}));

TEST(ScrollOffset, RunsThroughZeroToTheTextWidthInclusive) {
  std::vector<int> offsets{0};
  for (int i = 0; i < 52; ++i) offsets.push_back(nextScrollOffset(offsets.back(), 50));
  EXPECT_EQ(offsets[50], 50);
  EXPECT_EQ(offsets[51], 0);  // wraps after W + 1 ticks
  EXPECT_EQ(offsets[52], 1);
  EXPECT_EQ(nextScrollOffset(299, 300), 300);
  EXPECT_EQ(nextScrollOffset(300, 300), 0);
  EXPECT_EQ(nextScrollOffset(80, 50), 0);  // a shrunk text restarts at the end of the tick
}

struct WaveCase {
  int x, box, y;
};

class Wave : public testing::TestWithParam<WaveCase> {};

TEST_P(Wave, HeightIsRoundedSineWithHalvesToEven) {
  EXPECT_EQ(scrollWaveY(GetParam().x, GetParam().box), GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(Table, Wave,
                         testing::Values(WaveCase{0, 184, 0}, WaveCase{23, 184, 0}, WaveCase{46, 184, 0},
                                         WaveCase{-23, 184, 0}, WaveCase{230, 184, 0},
                                         // the crest lies at 11.5 + 23 n, between whole pixels: 1.497 rounds to 1
                                         WaveCase{11, 184, 1}, WaveCase{12, 184, 1}, WaveCase{34, 184, -1},
                                         WaveCase{35, 184, -1},
                                         // a box of 16: exactly 1.5 at x = 1 and -1.5 at x = 3 round to 2 and -2
                                         WaveCase{1, 16, 2}, WaveCase{3, 16, -2}, WaveCase{5, 16, 2},
                                         WaveCase{5, 183, 1}, WaveCase{0, 0, 0}));

TEST(IdleTicker, CharactersFollowTheWaveOneCellRightOfEachCopysStart) {
  // W 20, d 10, box 40: copies at 0 and 20, each character one cell on.
  const QList<ScrollPiece> pieces = scrollPieces("ab", {20, 10}, 40, 0, false);
  const QList<ScrollPiece> expected{{"a", {10, scrollWaveY(10, 40)}},
                                    {"b", {20, scrollWaveY(20, 40)}},
                                    {"a", {30, scrollWaveY(30, 40)}},
                                    {"b", {40, scrollWaveY(40, 40)}},
                                    {"a", {50, scrollWaveY(50, 40)}}};  // the first one beyond the edge ends it
  EXPECT_EQ(pieces, expected);

  const QList<ScrollPiece> moved = scrollPieces("ab", {20, 10}, 40, 25, false);
  EXPECT_EQ(xs(moved), (QList<int>{-15, -5, 5, 15, 25, 35, 45}));
  // Knowing how far ink reaches, the pieces that cannot show are left out.
  EXPECT_EQ(xs(scrollPieces("ab", {20, 10, 0}, 40, 25, false)), (QList<int>{-5, 5, 15, 25, 35, 45}));
  // whole copies too: without the skip this list starts at -55
  EXPECT_EQ(xs(scrollPieces("ab", {20, 10, 0}, 40, 65, false)), (QList<int>{-5, 5, 15, 25, 35, 45}));
}

TEST(IdleTicker, AtLeastOneCharacterAndSurrogatePairsStayWhole) {
  const QString text = QString::fromUtf8("\xF0\x9F\x8E\xB5x");  // a note sign outside the BMP, then x
  const QList<ScrollPiece> pieces = scrollPieces(text, {20, 10}, 5, 0, false);
  ASSERT_EQ(pieces.size(), 1);
  EXPECT_EQ(pieces[0].text, QString::fromUtf8("\xF0\x9F\x8E\xB5"));
  EXPECT_TRUE(scrollPieces(text, {20, 10}, 0, 0, false).isEmpty());
}

QImage background(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x * 3 % 256, 40 + y * 5, 90));
  return image;
}

// Whether two pictures are equal; if not, where they first differ.
testing::AssertionResult samePicture(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size())
    return testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", expected "
                                       << expected.width() << "x" << expected.height();
  int differing = 0;
  QPoint first;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      if (actual.pixel(x, y) != expected.pixel(x, y) && differing++ == 0) first = {x, y};
  if (differing == 0) return testing::AssertionSuccess() << "the pictures are equal";
  return testing::AssertionFailure() << differing << " pixels differ, the first at (" << first.x() << ", " << first.y()
                                     << "): #" << QString::number(actual.pixel(first), 16).toStdString()
                                     << " instead of #" << QString::number(expected.pixel(first), 16).toStdString();
}

// W and d of text as an image painter measures them.
ScrollMetrics measured(const QString& text, const QFont& font) {
  QImage probe(1, 1, QImage::Format_RGB32);
  QPainter measure(&probe);
  measure.setFont(font);
  return {measure.fontMetrics().horizontalAdvance(text), measure.fontMetrics().horizontalAdvance(QLatin1Char('-'))};
}

// The frame as the pieces say it should look, drawn independently.
QImage expectedFrame(const QImage& bg, const QList<ScrollPiece>& pieces, const QFont& font, const QColor& color) {
  QImage frame = bg.copy();
  QPainter painter(&frame);
  painter.setFont(font);
  painter.setPen(color);
  for (const ScrollPiece& p : pieces) painter.drawText(p.at + QPoint(0, painter.fontMetrics().ascent()), p.text);
  return frame;
}

TEST(ScrollFrame, TextIsDrawnOverACopyOfTheBackgroundAndTheOffsetMovesOn) {
  const QImage bg = background({183, 17});
  const QFont font = defaultScrollFont();
  ASSERT_TRUE(QFontInfo(font).fixedPitch());
  QImage probe(1, 1, QImage::Format_RGB32);
  QPainter measure(&probe);
  measure.setFont(font);
  const QString text = QStringLiteral("Radio X * Pop * A - B") + kScrollSeparator;
  const int w = measure.fontMetrics().horizontalAdvance(text);
  const int d = measure.fontMetrics().horizontalAdvance(QLatin1Char('-'));
  measure.end();
  ASSERT_GT(w, 183);

  for (const bool playing : {true, false}) {
    for (const int start : {0, 5, w - 183, w}) {
      SCOPED_TRACE(testing::Message() << "playing " << playing << " offset " << start);
      int offset = start;
      const QImage frame = composeScrollFrame(bg, "Radio X * Pop * A - B", font, QColor(255, 128, 0), playing, offset);
      const QImage expected =
          expectedFrame(bg, scrollPieces(text, {w, d}, 183, start, playing), font, QColor(255, 128, 0));
      EXPECT_TRUE(samePicture(frame, expected));
      EXPECT_FALSE(samePicture(frame, bg));
      EXPECT_EQ(offset, start == w ? 0 : start + 1);
    }
  }
}

// A long text draws only what reaches into the box; the frames stay those
// of the whole text drawn at once, in both modes, for every font, at the
// start, in the middle and where the next copy comes in.
TEST(ScrollFrame, ALongTextLooksAsIfDrawnWhole) {
  const QImage bg = background({183, 17});
  QString title;
  while (title.size() < 60000)
    title += QString::fromUtf8("Stra\xC3\x9F"
                               "enmusik * R\xC3\xA9sum\xC3\xA9 \xE2\x80\x93 Teil ");
  const QString withSigns =
      title.left(300) +
      QString::fromUtf8("\tTab\x01 Note \xF0\x9F\x8E\xB5 \xE5\xA3\xB0 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 1 2 end");
  const QString withLineEnds = withSigns + QString::fromUtf8("\nline\xE2\x80\xA8sep");
  QFont large = defaultScrollFont();
  large.setPixelSize(15);
  struct Case {
    const char* name;
    QString infoText;
    QFont font;
  };
  const Case cases[] = {{"60 KB title", title, defaultScrollFont()},
                        {"tab, control, emoji, CJK and Hebrew", withSigns, defaultScrollFont()},
                        {"line ends", withLineEnds, defaultScrollFont()},
                        {"60 KB title, larger font", title, large}};
  for (const Case& c : cases) {
    const QString text = c.infoText + kScrollSeparator;
    const auto [w, d, overhang] = measured(text, c.font);
    for (const bool playing : {true, false}) {
      for (const int start : {0, 1, w / 2 + 3, w - 183, w - 90, w - 3, w}) {
        SCOPED_TRACE(testing::Message() << c.name << ", playing " << playing << ", offset " << start << " of " << w);
        int offset = start;
        const QImage frame = composeScrollFrame(bg, c.infoText, c.font, Qt::yellow, playing, offset);
        const QImage whole = expectedFrame(bg, scrollPieces(text, {w, d}, 183, start, playing), c.font, Qt::yellow);
        EXPECT_TRUE(samePicture(frame, whole));
        // The wave's copies are one cell per character wide, which may be
        // less than W: near W the idle box can stay empty.
        if (playing || start <= w / 2 + 3) {
          EXPECT_FALSE(samePicture(frame, bg));
        }
      }
    }
  }
}

// A skin's ticker box: rows of one colour each, with a border column and
// row; striped: two kinds of columns in many runs; many kinds: no two
// neighbouring columns alike in the first rows.
QImage skinBackground(QSize size, int kinds) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      QRgb c = qRgb(16, 8 + y, 2);
      if (x == size.width() - 1 || y == size.height() - 1) c = qRgb(27, 14, 3);
      if (kinds > 2 && y < 3) c = qRgb(x % kinds * 20, 0, 0);
      if (kinds == 2 && x % 7 < 3) c = qRgb(200, 190, 180 - y);
      image.setPixel(x, y, c);
    }
  return image;
}

// While playing, frames over backgrounds with few kinds of columns come
// from a strip drawn once; they must be the frames of the text drawn in
// place, at every offset from the start through the wrap to W, frame after
// frame, also for fallback glyphs and a larger font.
TEST(ScrollFrame, PlayingFramesOverPlainBackgroundsLookAsIfDrawnInPlace) {
  QFont large = defaultScrollFont();
  large.setPixelSize(15);
  const QString signs = QString::fromUtf8("Jazz \xE2\x80\x93 R\xC3\xA9sum\xC3\xA9 \xF0\x9F\x8E\xB5 \xE5\xA3\xB0 end");
  struct Case {
    const char* name;
    QString infoText;
    QFont font;
    int kinds;
  };
  const Case cases[] = {{"skin", "Radio X * Pop * A - B", defaultScrollFont(), 1},
                        {"skin, fallback glyphs", signs, defaultScrollFont(), 1},
                        {"striped, larger font", "Radio X * Pop * A - B", large, 2},
                        {"many kinds of columns", "Radio X * Pop * A - B", defaultScrollFont(), 5}};
  for (const Case& c : cases) {
    const QImage bg = skinBackground({183, 17}, c.kinds);
    const QString text = c.infoText + kScrollSeparator;
    const auto [w, d, overhang] = measured(text, c.font);
    QImage frame;
    for (const int start : {0, 1, w / 2, w - 184, w - 183, w - 90, w - 1, w, w + 40}) {
      int offset = start;
      for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(testing::Message() << c.name << ", offset " << offset << " of " << w);
        const int at = offset;
        frame = composeScrollFrame(bg, c.infoText, c.font, Qt::yellow, true, offset, std::move(frame));
        EXPECT_TRUE(
            samePicture(frame, expectedFrame(bg, scrollPieces(text, {w, d}, 183, at, true), c.font, Qt::yellow)));
        EXPECT_EQ(offset, nextScrollOffset(at, w));
      }
    }
  }
}

// The ticker hands its last frame back for the next one: the new frame
// looks as if made afresh, whatever the old one showed or measured.
TEST(ScrollFrame, APreviousFrameLendsItsPixelsButNotItsPicture) {
  const QImage bg = background({183, 17});
  QImage smaller(50, 17, QImage::Format_RGB32);
  smaller.fill(Qt::red);
  QImage otherFormat(183, 17, QImage::Format_ARGB32);
  otherFormat.fill(Qt::red);
  for (bool playing : {true, false}) {
    SCOPED_TRACE(playing);
    int freshOffset = 10;
    const QImage fresh = composeScrollFrame(bg, "Radio X", defaultScrollFont(), Qt::yellow, playing, freshOffset);
    for (QImage previous : {fresh, smaller, otherFormat}) {
      int offset = 10;
      const QImage frame =
          composeScrollFrame(bg, "Radio X", defaultScrollFont(), Qt::yellow, playing, offset, std::move(previous));
      EXPECT_TRUE(samePicture(frame, fresh));
      EXPECT_EQ(offset, freshOffset);
    }
  }
  // A frame that is still shown elsewhere keeps its picture.
  int offset = 0;
  QImage shown = composeScrollFrame(bg, "Radio X", defaultScrollFont(), Qt::yellow, true, offset);
  const QImage kept = shown;
  const QImage copyOfKept = kept.copy();
  composeScrollFrame(bg, "Radio X", defaultScrollFont(), Qt::yellow, true, offset, std::move(shown));
  EXPECT_TRUE(samePicture(kept, copyOfKept));
}

TEST(ScrollFrame, EmptyInfoTextStillScrollsTheSeparatorAndNoBoxGivesNoFrame) {
  const QImage bg = background({183, 17});
  int offset = 0;
  const QImage frame = composeScrollFrame(bg, QString(), defaultScrollFont(), Qt::green, true, offset);
  EXPECT_FALSE(samePicture(frame, bg));
  EXPECT_EQ(frame.pixel(182, 16), bg.pixel(182, 16));  // transparent where no text is
  EXPECT_EQ(offset, 1);
  int unchanged = 7;
  EXPECT_TRUE(composeScrollFrame(QImage(), "x", defaultScrollFont(), Qt::green, true, unchanged).isNull());
  EXPECT_EQ(unchanged, 7);
}

// Only the pixels that differ need to reach the screen again.
TEST(ScrollFrame, ChangedAreaBoundsEveryDifferingPixelAndNothingMore) {
  QImage before(20, 10, QImage::Format_RGB32);
  before.fill(Qt::blue);
  struct Case {
    std::vector<QPoint> changed;
    QRect area;
  };
  const Case cases[] = {
      {{}, {}},
      {{{0, 0}}, {0, 0, 1, 1}},
      {{{19, 9}}, {19, 9, 1, 1}},
      {{{3, 7}, {15, 2}}, {3, 2, 13, 6}},
      {{{0, 5}, {19, 5}}, {0, 5, 20, 1}},
  };
  for (const Case& c : cases) {
    QImage after = before.copy();
    for (QPoint p : c.changed) after.setPixel(p, qRgb(255, 255, 0));
    EXPECT_EQ(changedArea(before, after), c.area) << c.changed.size();
  }
  // A frame of another size or kind, or none before, is new everywhere.
  EXPECT_EQ(changedArea(QImage(), before), before.rect());
  EXPECT_EQ(changedArea(before.copy(0, 0, 19, 10), before), before.rect());
  EXPECT_EQ(changedArea(before.convertToFormat(QImage::Format_ARGB32), before), before.rect());
}

}  // namespace

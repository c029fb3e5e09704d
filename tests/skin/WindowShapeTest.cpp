/*
 * Tests buildWindowRegion, which turns a skin picture into the window's region by leaving out each
 * pixel of the key colour. The key colour is the bottom-left pixel, compared on red, green and
 * blue only. Each result is checked against pixelRegion, a one-pixel-at-a-time reference. Further
 * tests check that loadSkin replaces the whole shape on a second skin, and that snapToWorkArea
 * moves a proposed window onto a work area's edges within 15 pixels.
 */
#include "SkinTestSupport.h"
#include "WindowShape.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Magenta, the colour skinPicture uses outside the body.
const QRgb kKey = qRgb(255, 0, 255);

// The region as the pixels say, one pixel at a time.
QRegion pixelRegion(const QImage& picture) {
  // The mask 0xffffff drops alpha, so only red, green and blue decide.
  const QRgb key = picture.pixel(0, picture.height() - 1) & 0xffffff;
  QRegion region;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xffffff) != key) region += QRect(x, y, 1, 1);
  return region;
}

QImage filled(QSize size, QRgb color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

struct RunCase {
  const char* name;
  int row, from, to;  // key-colour run [from, to] in a row of a 40 x 5 body
  QList<QRect> kept;  // the row's parts that stay in the window
};

class KeyRuns : public testing::TestWithParam<RunCase> {};

// Rows 0 to 4 form the body. Row 5 is all key, so the bottom-left pixel sets magenta as the key
// colour.
TEST_P(KeyRuns, RemoveExactlyTheRunsColumns) {
  const RunCase& c = GetParam();
  QImage picture = filled({40, 6}, qRgb(10, 20, 30));
  for (int x = 0; x < 40; ++x) picture.setPixel(x, 5, kKey);  // bottom row: outside
  for (int x = c.from; x <= c.to; ++x) picture.setPixel(x, c.row, kKey);
  const QRegion region = buildWindowRegion(picture);
  EXPECT_EQ(region, pixelRegion(picture));
  EXPECT_EQ(region.intersected(QRect(0, c.row, 40, 1)),
            QRegion().united(QRegion(c.kept[0])).united(c.kept.size() > 1 ? QRegion(c.kept[1]) : QRegion()));
  EXPECT_FALSE(region.intersects(QRect(0, 5, 40, 1)));
}

// For "middle", the run 10..19 in row 2 leaves x 0..9 and x 20..39, which are the rectangles (0,
// 2, 10, 1) and (20, 2, 20, 1).
INSTANTIATE_TEST_SUITE_P(Table, KeyRuns,
                         testing::Values(RunCase{"middle", 2, 10, 19, {QRect(0, 2, 10, 1), QRect(20, 2, 20, 1)}},
                                         RunCase{"right_edge", 3, 25, 39, {QRect(0, 3, 25, 1)}},
                                         RunCase{"left_edge", 0, 0, 4, {QRect(5, 0, 35, 1)}},
                                         RunCase{"single_pixel", 4, 39, 39, {QRect(0, 4, 39, 1)}}),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// An ellipse centred at (150, 55) with half-axes 150 and 50. Rows 0 to 4 and 105 to 109 stay all
// key colour.
TEST(BuildWindowRegion, OutsideInTheKeyColourShapesTheWindow) {
  QImage picture = filled({300, 110}, kKey);
  for (int y = 5; y < 105; ++y)
    for (int x = 0; x < 300; ++x)
      if ((x - 150) * (x - 150) / 22500.0 + (y - 55) * (y - 55) / 2500.0 <= 1.0)
        picture.setPixel(x, y, qRgb(20, 40, 60));
  const QRegion expected = pixelRegion(picture);
  const QRegion region = buildWindowRegion(picture);
  EXPECT_EQ(region, expected);
  EXPECT_TRUE(region.contains(QPoint(150, 55)));
  EXPECT_FALSE(region.contains(QPoint(2, 2)));
  // Rows with equal runs share one rectangle: far fewer rectangles than rows.
  EXPECT_LT(region.rectCount(), 110);
}

// Green at (0, 9) becomes the key, so the green pixel at (7, 3) also drops out. At (8, 3), blue
// differs by one, so that pixel stays.
TEST(BuildWindowRegion, KeyColourIsTheBottomLeftPixelWhereverItsColourLies) {
  QImage picture = filled({20, 10}, qRgb(1, 2, 3));
  picture.setPixel(0, 9, qRgb(0, 200, 0));
  picture.setPixel(7, 3, qRgb(0, 200, 0));
  picture.setPixel(8, 3, qRgb(0, 200, 1));  // one component off: stays
  const QRegion region = buildWindowRegion(picture);
  EXPECT_EQ(region, QRegion(0, 0, 20, 10) - QRegion(0, 9, 1, 1) - QRegion(7, 3, 1, 1));
  // The call converts the caller's picture to Format_RGB888 in place.
  EXPECT_EQ(picture.format(), QImage::Format_RGB888);
}

TEST(BuildWindowRegion, AlphaIsIgnoredAndOnlyRedGreenBlueCompare) {
  QImage picture(8, 4, QImage::Format_ARGB32);
  picture.fill(qRgba(9, 9, 9, 255));
  picture.setPixel(0, 3, qRgba(255, 0, 255, 255));
  picture.setPixel(4, 1, qRgba(255, 0, 255, 255));
  // The key found at (0, 3) also removes (4, 1).
  EXPECT_EQ(buildWindowRegion(picture), QRegion(0, 0, 8, 4) - QRegion(0, 3, 1, 1) - QRegion(4, 1, 1, 1));
}

// In one colour every pixel equals the bottom-left key, so nothing remains. A null picture also
// gives an empty region.
TEST(BuildWindowRegion, OneColourGivesNothingAndANullPictureToo) {
  QImage plain = filled({30, 30}, qRgb(7, 7, 7));
  EXPECT_TRUE(buildWindowRegion(plain).isEmpty());
  QImage none;
  EXPECT_TRUE(buildWindowRegion(none).isEmpty());
}

TEST(BuildWindowRegion, EqualsThePixelsOfARandomPicture) {
  // A fixed seed makes the picture the same on every run. About one pixel in three is key.
  QRandomGenerator random(42);
  QImage picture(97, 61, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, random.bounded(3) == 0 ? kKey : qRgb(0, 0, y));
  // Forces the bottom-left pixel to be the key, so that the key is magenta rather than a shade of
  // blue.
  picture.setPixel(0, 60, kKey);
  const QRegion expected = pixelRegion(picture);
  EXPECT_EQ(buildWindowRegion(picture), expected);
}

TEST(LoadSkin, ASecondSkinReplacesTheShapeCompletely) {
  SkinFolder folder;
  QImage left = filled({300, 110}, kKey);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 150; ++x) left.setPixel(x, y, qRgb(50, 50, 50));
  // Here the key is (0, 0, 1) from the bottom-left pixel. The second region must replace the
  // first, not add to it.
  QImage right = filled({300, 110}, qRgb(0, 0, 1));
  for (int y = 0; y < 100; ++y)
    for (int x = 150; x < 300; ++x) right.setPixel(x, y, qRgb(50, 50, 50));
  folder.picture("links", left);
  folder.picture("rechts", right);
  SkinFace face = designFace();
  loadSkin(face, folder.skins(), "links");
  EXPECT_EQ(face.region, QRegion(0, 0, 150, 100));
  loadSkin(face, folder.skins(), "rechts");
  EXPECT_EQ(face.region, QRegion(150, 0, 150, 100));
}

struct SnapCase {
  const char* name;
  QRect proposed;
  QPoint expected;
};

class Snap : public testing::TestWithParam<SnapCase> {};

TEST_P(Snap, EdgesWithin15PixelsMoveOntoTheWorkArea) {
  // A right edge of 1090 lies 10 from 1100, so "right" moves x to 800. "corner" reaches 1110 and
  // 760, so it ends at (1080, 740). The wide window is 5 from the left and 10 from the right, and
  // it takes the left.
  const QRect workArea(100, 50, 1000, 700);  // right edge x = 1100, bottom y = 750
  EXPECT_EQ(snapToWorkArea(GetParam().proposed, workArea), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Snap,
                         testing::Values(SnapCase{"free", {400, 300, 300, 110}, {400, 300}},
                                         SnapCase{"left_inside_15", {115, 300, 300, 110}, {100, 300}},
                                         SnapCase{"left_inside_16", {116, 300, 300, 110}, {116, 300}},
                                         SnapCase{"left_outside_15", {85, 300, 300, 110}, {100, 300}},
                                         SnapCase{"left_outside_16", {84, 300, 300, 110}, {84, 300}},
                                         SnapCase{"right", {790, 300, 300, 110}, {800, 300}},
                                         SnapCase{"right_outside", {814, 300, 300, 110}, {800, 300}},
                                         SnapCase{"top", {400, 60, 300, 110}, {400, 50}},
                                         SnapCase{"bottom", {400, 635, 300, 110}, {400, 640}},
                                         SnapCase{"corner", {1090, 750, 20, 10}, {1080, 740}},
                                         SnapCase{"wide_window_prefers_left", {105, 300, 1005, 110}, {100, 300}}),
                         [](const testing::TestParamInfo<SnapCase>& info) { return info.param.name; });

}  // namespace

/*
 * Tests loadSkin, which reads a skin folder's kvskin.bmp and kvskin.ini into a SkinFace, and it
 * also tests the design table behind the window. Each test writes a temporary skin with SkinFolder
 * and starts from designFace, which has a 300 x 110 grey picture and the design controls. It then
 * calls loadSkin with the skins path and a skin name, and checks the SkinLoadResult
 * (pictureLoaded, problems) against the face's client size, control places, label fonts, scroller
 * background, peak levels and region. Several tests load two skins into one face in turn, because
 * loadSkin changes the face in place and keys a layout lacks keep the earlier values. The last
 * tests check the shipped assets under DAVOZAZU_SOURCE_DIR and compare the DesignLayout table with
 * designControls.
 */
#include "DesignLayout.h"
#include "SkinTestSupport.h"
#include "WindowShape.h"

#include <QBuffer>
#include <QFileInfo>
#include <QtEndian>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Dereferences what control(name) returns, so it is only used with names the face holds.
QRect place(const SkinFace& face, const char* name) { return face.control(name)->geometry; }
// Dereferences both the control and its optional font, so it is only for the label controls that
// carry a font in designControls.
const SkinFont& font(const SkinFace& face, const char* name) { return *face.control(name)->font; }

// The 250 x 90 picture wins over i_skin's width and height of 400 x 300 and its pos_x of 5. b_play
// takes its position from the layout but keeps its design size of 20 x 22. b_pause is not named in
// the layout and stays at its design place. The layout uses CRLF line ends.
TEST(LoadSkin, PictureSetsClientSizeWhateverTheLayoutSays) {
  SkinFolder folder;
  folder.picture("klein", skinPicture({250, 90}));
  folder.layout("klein", "[i_skin]\r\npos_x=5\r\nwidth=400\r\nheight=300\r\n[b_play]\r\npos_x=30\r\npos_y=40\r\n");
  SkinFace face = designFace();
  const SkinLoadResult result = loadSkin(face, folder.skins(), "klein");
  EXPECT_TRUE(result.pictureLoaded);
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
  EXPECT_EQ(face.clientSize(), QSize(250, 90));
  EXPECT_EQ(place(face, "i_skin"), QRect(0, 0, 250, 90));
  EXPECT_EQ(place(face, "b_play"), QRect(30, 40, 20, 22));
  EXPECT_EQ(place(face, "b_pause"), QRect(40, 74, 20, 22));
}

TEST(LoadSkin, EmptyNameMeansStandard) {
  SkinFolder folder;
  folder.picture("standard", skinPicture({200, 80}));
  SkinFace face = designFace();
  EXPECT_TRUE(loadSkin(face, folder.skins(), "").pictureLoaded);
  EXPECT_EQ(face.clientSize(), QSize(200, 80));
}

// A skin name from kvconfig.ini that leads out of the skins folder is
// refused, even where a skin lies at the end of that path.
TEST(LoadSkin, NamesLeavingTheSkinsFolderAreRefused) {
  // "../outside" resolves to a sibling of the skins folder inside the same temporary directory.
  SkinFolder folder;
  folder.picture("../outside", skinPicture({200, 80}));
  folder.picture("standard", skinPicture({200, 80}));
  const QString outside = QDir(folder.skins() + "/../outside").absolutePath();
  // The picture really exists at the end of the path, so a refusal comes from the name alone.
  ASSERT_TRUE(QFileInfo::exists(outside + "/kvskin.bmp"));
  // The names cover a relative climb, an absolute path, a climb through a valid skin, the parent
  // and current directory themselves, and a backslash separator.
  for (const QString& name : {QString("../outside"), outside, QString("standard/../../outside"), QString(".."),
                              QString("."), QString("..\\outside")}) {
    SCOPED_TRACE(name.toStdString());
    SkinFace face = designFace();
    const SkinLoadResult result = loadSkin(face, folder.skins(), name);
    EXPECT_FALSE(result.pictureLoaded);
    // A refused name leaves the design size of 300 x 110.
    EXPECT_EQ(face.clientSize(), QSize(300, 110));
    EXPECT_TRUE(result.problems.join('\n').contains("Skin-Ordner")) << result.problems.join('\n').toStdString();
  }
}

// Skin b names only b_stop.pos_x and l_time.font_name, so everything else comes from a or from the
// design. b_stop ends at (1, 74, 22, 22). Font colours are read with red in the low byte: 255
// gives (255, 0, 0).
TEST(LoadSkin, KeysMissingInTheNextSkinKeepThePreviousSkinsValues) {
  SkinFolder folder;
  folder.picture("a", skinPicture({300, 110}));
  folder.layout("a", "[b_play]\npos_x=100\npos_y=50\nwidth=30\nheight=20\n[l_time]\nfont_size=20\nfont_color=255\n");
  folder.picture("b", skinPicture({300, 110}));
  folder.layout("b", "[b_stop]\npos_x=1\n[l_time]\nfont_name=DejaVu Serif\n");
  SkinFace face = designFace();
  loadSkin(face, folder.skins(), "a");
  loadSkin(face, folder.skins(), "b");
  EXPECT_EQ(place(face, "b_play"), QRect(100, 50, 30, 20));
  EXPECT_EQ(place(face, "b_stop"), QRect(1, 74, 22, 22));
  EXPECT_EQ(font(face, "l_time").font.pointSize(), 20);
  EXPECT_EQ(font(face, "l_time").color, QColor(255, 0, 0));
  EXPECT_EQ(font(face, "l_time").font.family(), "DejaVu Serif");
}

struct StyleCase {
  const char* entry;  // a font_style line, or empty for none
  bool bold, italic, underline;
};

class FontStyle : public testing::TestWithParam<StyleCase> {};

// Bold and italic are switched on before loading so the table shows what the load clears. Exactly
// three characters set bold, italic and underline by position, where '-' means off and any other
// character means on. Every other entry, including an empty value and no font_style line at all,
// ends with all three off.
TEST_P(FontStyle, ThreeFlagsByPositionOnlyWhenExactlyThreeCharacters) {
  const StyleCase& c = GetParam();
  SkinFolder folder;
  folder.picture("s", skinPicture({300, 110}));
  folder.layout("s", QByteArray("[l_status]\n") + c.entry + "\n");
  SkinFace face = designFace();
  // A reference into the face, read after loadSkin to see what it changed in place.
  SkinFont& status = *face.control("l_status")->font;
  status.font.setBold(true);
  status.font.setItalic(true);
  loadSkin(face, folder.skins(), "s");
  EXPECT_EQ(status.font.bold(), c.bold);
  EXPECT_EQ(status.font.italic(), c.italic);
  EXPECT_EQ(status.font.underline(), c.underline);
}

// Characters are counted, not bytes: the five UTF-8 bytes of "ä-ü" and the four-byte note sign
// count as three characters and one character.
INSTANTIATE_TEST_SUITE_P(
    Table, FontStyle,
    testing::Values(StyleCase{"font_style=b-u", true, false, true}, StyleCase{"font_style=xyz", true, true, true},
                    StyleCase{"font_style=-i-", false, true, false}, StyleCase{"font_style=---", false, false, false},
                    StyleCase{"font_style=bi", false, false, false}, StyleCase{"font_style=biux", false, false, false},
                    // three characters in UTF-8 or Windows-1252, five or three bytes
                    StyleCase{"font_style=\xC3\xA4-\xC3\xBC", true, false, true},
                    StyleCase{"font_style=\xE4-\xFC", true, false, true},
                    StyleCase{"font_style=-\xF0\x9F\x8E\xB5-", false, true, false},
                    StyleCase{"font_style=", false, false, false}, StyleCase{"", false, false, false}));

// Section names decide fonts case-sensitively. [L_TIME] still moves l_time to x 3, but its size of
// 30 and style "bbb" are ignored, so it keeps point size 14 and is not bold. 16711680 (0xFF0000)
// gives blue with red read from the low byte.
TEST(LoadSkin, FontsOnlyForSectionsBeginningWithLowerCaseL) {
  SkinFolder folder;
  folder.picture("s", skinPicture({300, 110}));
  folder.layout("s", "[L_TIME]\npos_x=3\nfont_size=30\nfont_style=bbb\n"
                     "[l_progress]\nfont_name=DejaVu Sans\nfont_size=11\nfont_color=16711680\n");
  SkinFace face = designFace();
  loadSkin(face, folder.skins(), "s");
  EXPECT_EQ(place(face, "l_time").x(), 3);
  EXPECT_EQ(font(face, "l_time").font.pointSize(), 14);
  EXPECT_FALSE(font(face, "l_time").font.bold());
  EXPECT_EQ(font(face, "l_progress").font.family(), "DejaVu Sans");
  EXPECT_EQ(font(face, "l_progress").font.pointSize(), 11);
  EXPECT_EQ(font(face, "l_progress").color, QColor(0, 0, 255));
}

// 33023 (0x80FF) gives red 255 and green 128. [P_INFO] still places p_info, but its font_color of
// 255 does not replace the orange from the first skin.
TEST(LoadSkin, ScrollFontColourOnlyFromTheSectionSpelledExactlyPInfo) {
  SkinFolder folder;
  folder.picture("exact", skinPicture({300, 110}));
  folder.layout("exact", "[p_info]\nfont_color=33023\n");
  folder.picture("caps", skinPicture({300, 110}));
  folder.layout("caps", "[P_INFO]\npos_x=20\npos_y=30\nwidth=100\nheight=15\nfont_color=255\n");
  SkinFace face = designFace();
  loadSkin(face, folder.skins(), "exact");
  EXPECT_EQ(face.scrollFontColor, QColor(255, 128, 0));
  loadSkin(face, folder.skins(), "caps");
  EXPECT_EQ(place(face, "p_info"), QRect(20, 30, 100, 15));
  EXPECT_EQ(face.scrollFontColor, QColor(255, 128, 0));
}

// The scroller background is the 183 x 17 part of the picture under p_info's design place at (102,
// 7), so each pixel is checked against the picture shifted by that point. A p_spec width of 61
// gives 16 peak levels.
TEST(LoadSkin, ScrollBackgroundIsThePictureUnderPInfoAndPeaksFollowPSpec) {
  SkinFolder folder;
  const QImage picture = skinPicture({300, 110});
  folder.picture("s", picture);
  folder.layout("s", "[p_spec]\nwidth=61\n");
  SkinFace face = designFace();
  loadSkin(face, folder.skins(), "s");
  ASSERT_EQ(face.scrollBackground.size(), QSize(183, 17));
  for (const QPoint p : {QPoint(0, 0), QPoint(182, 16), QPoint(50, 8)})
    EXPECT_EQ(face.scrollBackground.pixel(p), picture.pixel(p + QPoint(102, 7))) << p.x() << "," << p.y();
  EXPECT_EQ(face.peakLevels.size(), 16);

  // The levels are filled with 7.5 before a reload with width 96. The reload gives 25 zeros, so
  // old levels are not carried over.
  face.peakLevels.fill(7.5f);
  folder.layout("s", "[p_spec]\nwidth=96\n");
  loadSkin(face, folder.skins(), "s");
  EXPECT_EQ(face.peakLevels, QList<float>(25, 0.0f));
}

struct GarbageCase {
  const char* layout;
  QRect bPlay;
};

class GarbageLayout : public testing::TestWithParam<GarbageCase> {};

// A layout full of bad values never stops the picture from loading or changes the client size.
// Only b_play's place varies with each case.
TEST_P(GarbageLayout, GivesASensibleWindow) {
  SkinFolder folder;
  folder.picture("g", skinPicture({300, 110}));
  folder.layout("g", GetParam().layout);
  SkinFace face = designFace();
  EXPECT_TRUE(loadSkin(face, folder.skins(), "g").pictureLoaded);
  EXPECT_EQ(place(face, "b_play"), GetParam().bPlay);
  EXPECT_EQ(face.clientSize(), QSize(300, 110));
}

// Non-numbers (abc, 1e3, empty, 0x10), a number too long to read, unknown sections and binary junk
// all leave b_play at its design place. Readable values out of range end at -300 for x, 110 for y,
// 0 for width and 110 for height.
INSTANTIATE_TEST_SUITE_P(
    Table, GarbageLayout,
    testing::Values(GarbageCase{"[b_play]\npos_x=abc\npos_y=1e3\nwidth=\nheight=0x10\n", {16, 74, 20, 22}},
                    GarbageCase{"[b_play]\npos_x=-99999\npos_y=2147483647\nwidth=-5\nheight=99999999\n",
                                {-300, 110, 0, 110}},
                    GarbageCase{"[b_play]\nwidth=999999999999999999999\n", {16, 74, 20, 22}},
                    GarbageCase{"[tmrSpectrum]\npos_x=1\n[nichts]\npos_x=2\n", {16, 74, 20, 22}},
                    GarbageCase{"\x01\x02\xff\xfe garbage\n[[[\n===\n", {16, 74, 20, 22}}));

// l_time's size of -3, colour of -1 and empty name are ignored, so it keeps the design's Verdana
// 14. l_status's size of 100000 ends at 144, and its colour of 16777216, one past 0xFFFFFF, is
// ignored.
TEST(LoadSkin, GarbageFontValuesKeepTheCurrentFont) {
  SkinFolder folder;
  folder.picture("g", skinPicture({300, 110}));
  folder.layout(
      "g", "[l_time]\nfont_size=-3\nfont_color=-1\nfont_name=\n[l_status]\nfont_size=100000\nfont_color=16777216\n");
  SkinFace face = designFace();
  loadSkin(face, folder.skins(), "g");
  EXPECT_EQ(font(face, "l_time").font.pointSize(), 14);
  EXPECT_EQ(font(face, "l_time").color, colorFromNumber(50420));
  EXPECT_EQ(font(face, "l_time").font.family(), "Verdana");
  EXPECT_EQ(font(face, "l_status").font.pointSize(), 144);
  EXPECT_EQ(font(face, "l_status").color, colorFromNumber(16765817));
}

// name becomes the test's name. make writes the unusable skin "schlecht" into the folder.
struct BadPictureCase {
  const char* name;
  std::function<void(const SkinFolder&)> make;
};

class BadPicture : public testing::TestWithParam<BadPictureCase> {};

// A picture that cannot be used leaves picture, size and layout as they
// were (the layout of that skin is not read), reports why, and still
// rebuilds shape, scroller background and peaks from the current picture.
TEST_P(BadPicture, KeepsTheWindowAsItWas) {
  SkinFolder folder;
  folder.picture("gut", skinPicture({300, 110}));
  GetParam().make(folder);
  if (QFileInfo(folder.skins() + "/schlecht").isDir()) folder.layout("schlecht", "[b_play]\npos_x=1\n");
  SkinFace face = designFace();
  ASSERT_TRUE(loadSkin(face, folder.skins(), "gut").pictureLoaded);
  const QImage before = face.picture;
  const QRegion shape = face.region;

  const SkinLoadResult result = loadSkin(face, folder.skins(), "schlecht");
  EXPECT_FALSE(result.pictureLoaded);
  EXPECT_FALSE(result.problems.isEmpty());
  EXPECT_EQ(face.picture, before);
  EXPECT_EQ(face.region, shape);
  EXPECT_EQ(place(face, "b_play"), QRect(16, 74, 20, 22));
  // Rebuilt from the kept picture: p_info's 183 x 17, and 25 peaks for the design's p_spec width
  // of 96.
  EXPECT_EQ(face.scrollBackground.size(), QSize(183, 17));
  EXPECT_EQ(face.peakLevels.size(), 25);
}

// The bytes Qt's BMP writer produces for a skinPicture, kept in memory.
QByteArray bmpBytes(QSize size) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  skinPicture(size).save(&buffer, "BMP");
  return bytes;
}

// The header of a 4 x 4 BMP changed to announce width x height at the
// given bit count, followed by the pixels of the 4 x 4 picture.
QByteArray bmpHeader(qint32 width, qint32 height, quint16 bitsPerPixel = 24) {
  // The 14-byte file header comes first. The info header that follows puts width, height and bit
  // count at file offsets 18, 22 and 28. The pixels stay those of 4 x 4, so any larger size
  // announces more pixels than the file holds.
  QByteArray bytes = bmpBytes({4, 4});
  qToLittleEndian<qint32>(width, bytes.data() + 18);
  qToLittleEndian<qint32>(height, bytes.data() + 22);
  qToLittleEndian<quint16>(bitsPerPixel, bytes.data() + 28);
  return bytes;
}

BadPictureCase badHeader(const char* name, qint32 width, qint32 height, quint16 bitsPerPixel) {
  // The lambda captures the numbers by value, so they outlive this call.
  return {name,
          [=](const SkinFolder& f) { f.bytes("schlecht", "kvskin.bmp", bmpHeader(width, height, bitsPerPixel)); }};
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadPicture,
    testing::Values(BadPictureCase{"missing_folder", [](const SkinFolder&) {}},
                    BadPictureCase{"only_layout", [](const SkinFolder& f) { f.layout("schlecht", ""); }},
                    BadPictureCase{"empty", [](const SkinFolder& f) { f.bytes("schlecht", "kvskin.bmp", {}); }},
                    BadPictureCase{"truncated",
                                   [](const SkinFolder& f) {
                                     // Cuts the BMP of a 300 x 110 picture off partway through its
                                     // pixels.
                                     f.bytes("schlecht", "kvskin.bmp", bmpBytes({300, 110}).left(5000));
                                   }},
                    BadPictureCase{"header_only",
                                   [](const SkinFolder& f) {
                                     // 54 bytes are the file header and the 40-byte info header,
                                     // with no pixels.
                                     f.bytes("schlecht", "kvskin.bmp", bmpBytes({300, 110}).left(54));
                                   }},
                    BadPictureCase{"not_a_picture",
                                   [](const SkinFolder& f) { f.bytes("schlecht", "kvskin.bmp", "BM this is text"); }},
                    BadPictureCase{"huge",
                                   [](const SkinFolder& f) { f.bytes("schlecht", "kvskin.bmp", bmpHeader(5000, 20)); }},
                    BadPictureCase{"huge_height",
                                   [](const SkinFolder& f) { f.bytes("schlecht", "kvskin.bmp", bmpHeader(20, 4097)); }},
                    // Numbers whose products overflow 64 bits, with bit counts the
                    // decoder does not know (so it announces no size of its own).
                    badHeader("largest_sides_largest_bit_count", INT32_MAX, INT32_MAX, 0xffff),
                    badHeader("smallest_sides_largest_bit_count", INT32_MIN, INT32_MIN, 0xffff),
                    badHeader("largest_width_top_down", INT32_MAX, INT32_MIN, 0x8000), badHeader("no_width", 0, 4, 24),
                    badHeader("no_height", 4, 0, 24), badHeader("odd_bit_count", 4, 4, 7),
                    BadPictureCase{"folder_as_picture",
                                   [](const SkinFolder& f) { QDir().mkpath(f.file("schlecht", "kvskin.bmp")); }}),
    [](const testing::TestParamInfo<BadPictureCase>& info) { return info.param.name; });

// The old 12-byte core header: 16-bit sizes at other places.
TEST(LoadSkin, PictureWithTheOldCoreHeaderIsTaken) {
  QByteArray bytes("BM");
  // Little-endian writers that append to bytes, as the BMP format requires.
  const auto u16 = [&](quint16 v) { bytes.append(char(v & 0xff)).append(char(v >> 8)); };
  const auto u32 = [&](quint32 v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  // 42 bytes: the 14-byte file header, the 12-byte core header and two rows of 8 bytes.
  u32(14 + 12 + 2 * 8);  // file size
  u32(0);
  u32(14 + 12);  // pixel offset
  u32(12);       // header size
  u16(2);        // width
  u16(2);        // height
  u16(1);        // planes
  u16(24);       // bits per pixel
  // Two rows bottom up, blue green red, padded to four bytes: the bottom
  // row magenta (the key colour), the top row blue and white.
  bytes.append("\xff\x00\xff\xff\x00\xff\x00\x00", 8);
  bytes.append("\xff\x00\x00\xff\xff\xff\x00\x00", 8);
  SkinFolder folder;
  folder.bytes("alt", "kvskin.bmp", bytes);
  SkinFace face = designFace();
  const SkinLoadResult result = loadSkin(face, folder.skins(), "alt");
  EXPECT_TRUE(result.pictureLoaded) << result.problems.join('\n').toStdString();
  EXPECT_EQ(face.clientSize(), QSize(2, 2));
  // The key colour is the bottom-left pixel, which is magenta, so the whole bottom row drops out
  // and only the top row (0, 0, 2, 1) remains.
  EXPECT_EQ(face.region, QRegion(0, 0, 2, 1));
  // The first pixel of the top row is stored as ff 00 00 in blue-green-red order, which is blue.
  EXPECT_EQ(face.picture.pixelColor(0, 0), QColor(0, 0, 255));

  // Its rows cut short: refused.
  folder.bytes("alt", "kvskin.bmp", bytes.left(bytes.size() - 4));
  // Dropping four bytes removes the top row's padding and part of its white pixel.
  EXPECT_FALSE(loadSkin(face, folder.skins(), "alt").pictureLoaded);
}

// The inset of 10 gives a body from (10, 10) of 280 x 90. A picture of one colour is still taken
// at 200 x 50, but its empty shape is not used. The previous region stays and exactly one problem
// is reported.
TEST(LoadSkin, PictureOfOneColourKeepsThePreviousShape) {
  SkinFolder folder;
  folder.picture("gut", skinPicture({300, 110}, 10));
  QImage plain(200, 50, QImage::Format_RGB32);
  plain.fill(Qt::blue);
  folder.picture("blau", plain);
  SkinFace face = designFace();
  loadSkin(face, folder.skins(), "gut");
  const QRegion shape = face.region;
  ASSERT_EQ(shape.boundingRect(), QRect(10, 10, 280, 90));

  const SkinLoadResult result = loadSkin(face, folder.skins(), "blau");
  EXPECT_TRUE(result.pictureLoaded);
  EXPECT_EQ(face.clientSize(), QSize(200, 50));
  EXPECT_EQ(face.region, shape);
  EXPECT_EQ(result.problems.size(), 1);
}

TEST(LoadSkin, ShippedSkinsPlaceEveryControlInsideTheirShape) {
  const QString skins = qEnvironmentVariable("DAVOZAZU_SOURCE_DIR") + "/assets/skins";
  for (const char* name : {"standard", "kapsel"}) {
    SCOPED_TRACE(name);
    SkinFace face = designFace();
    const SkinLoadResult result = loadSkin(face, skins, name);
    ASSERT_TRUE(result.pictureLoaded);
    EXPECT_TRUE(result.problems.isEmpty());
    EXPECT_TRUE(QFileInfo(skins + "/" + name + "/kvinfo.txt").isFile());
    for (const SkinControl& c : face.controls) {
      // i_skin covers the whole picture, key-colour outside included, so it is left out.
      if (c.name == "i_skin") continue;
      EXPECT_EQ(face.region.intersected(c.geometry), QRegion(c.geometry)) << c.name.constData();
    }
  }
  // The standard skin is the design, with a bitrate label wide enough for
  // its longest lines.
  SkinFace standard = designFace();
  // The standard skin matches the design exactly, except that l_progress is 110 pixels wider, 180
  // instead of 70.
  loadSkin(standard, skins, "standard");
  for (const SkinControl& c : designControls()) {
    const QRect placed = standard.control(c.name)->geometry;
    if (c.name == "l_progress")
      EXPECT_EQ(placed, c.geometry.adjusted(0, 0, 110, 0));
    else
      EXPECT_EQ(placed, c.geometry) << c.name.constData();
    if (c.font) {
      EXPECT_EQ(standard.control(c.name)->font->color, c.font->color) << c.name.constData();
    }
  }
  // The green is the same one designFace starts with.
  EXPECT_EQ(standard.scrollFontColor, QColor(0, 255, 0));
}

TEST(ShippedAssets, StationLogoFitsTheAboutWindow) {
  const QImage logo(qEnvironmentVariable("DAVOZAZU_SOURCE_DIR") + "/assets/kvrlg.jpg", "JPG");
  EXPECT_EQ(logo.size(), QSize(418, 60));
}

// The table the window is built from, against the design written down
// independently in SkinTestSupport.h.
TEST(DesignLayout, HoldsTheWindowsDesign) {
  // The table must list the controls in designControls' order. designControl(name) must return a
  // reference to that very entry. A label must be present exactly where designControls has a font.
  const QList<SkinControl> known = designControls();
  const std::span<const DesignControl> table = designLayout();
  ASSERT_EQ(qsizetype(table.size()), known.size());
  for (qsizetype i = 0; i < known.size(); ++i) {
    const DesignControl& c = table[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QByteArray(c.name), known[i].name);
    EXPECT_EQ(c.geometry, known[i].geometry);
    EXPECT_EQ(&designControl(c.name), &c);
    ASSERT_EQ(c.label.has_value(), known[i].font.has_value());
    if (!c.label) continue;
    EXPECT_EQ(c.label->font().family(), known[i].font->font.family());
    EXPECT_EQ(c.label->skinFont().color, known[i].font->color);
  }
  EXPECT_EQ(designControl("i_skin").geometry.size(), kDesignClientSize);
  // The l_time label is checked by pixel size and l_status by point size.
  EXPECT_EQ(designControl("l_time").label->font().pixelSize(), 19);
  EXPECT_EQ(designControl("l_status").label->font().pointSize(), 8);
  EXPECT_EQ(designControl("p_spec").hintText(), "..:Visu:..  [ Doppelklick zum Ändern ]");
  EXPECT_EQ(designSkinControls().size(), known.size());
}

}  // namespace

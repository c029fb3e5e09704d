// Paints the skins that ship with the player: for each one the picture
// kvskin.bmp, its layout kvskin.ini (every control placed over the glyph
// painted for it) and the description kvinfo.txt.
//   davozazu-paint-skins <skins folder>
#include "DesignLayout.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <functional>

namespace {

// Packs a colour as red in the low byte, green in the next and blue in the third, the form the
// layout file stores font colours in; e.g. QColor(255, 0, 255) gives 255 | 0 << 8 | 255 << 16 =
// 16711935.
int skinValue(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

// One skin to write: its subfolder name, picture size, the key colour the picture is filled with
// before painting, the colour written for p_info's text, the controls written to kvskin.ini and
// looked up by rect(), the kvinfo.txt text, and the function that paints the body.
struct Skin {
  const char* folder;
  QSize size;
  QColor key;
  QColor scrollColor;
  QList<SkinControl> controls;
  const char* info;
  std::function<void(QPainter&, const Skin&)> paintBody;

  // Returns the geometry of the first control with that name; a missing name ends the program
  // through qFatal, so each name a paint function asks for must be in the skin's control list.
  QRect rect(const char* name) const {
    for (const SkinControl& c : controls)
      if (c.name == name) return c.geometry;
    qFatal("no control %s", name);
  }
};

// A flat panel sunk into the body.
void sunken(QPainter& p, const QRect& r, const QColor& fill) {
  // Darker top and left edges with lighter bottom and right edges make the panel look pressed in;
  // raised() uses the opposite shading.
  p.fillRect(r, fill);
  p.setPen(fill.darker(180));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(fill.lighter(170));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

// A raised button face.
void raised(QPainter& p, const QRect& r, const QColor& face) {
  // Shading runs from top to bottom, with a light rim on the top and left and a dark rim on the
  // bottom and right, so the face looks lifted.
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, face.lighter(135));
  g.setColorAt(1, face.darker(125));
  p.fillRect(r, g);
  p.setPen(face.lighter(190));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(face.darker(220));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

enum class Glyph { Play, Pause, Stop, Options, Info, Close };

// The symbol's half size s is half the shorter side minus 3; for a 20 x 16 button s = 8 - 3 = 5,
// so Play is a triangle from 3 px left of the centre to 4.5 px right of it and 5 px up and down.
// save and restore keep the smoothing, pen and brush from reaching later drawing.
void glyph(QPainter& p, const QRect& r, Glyph g, const QColor& ink) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  const QPointF c = QRectF(r).center();
  const qreal s = std::min(r.width(), r.height()) / 2.0 - 3;
  switch (g) {
    case Glyph::Play:
      p.drawPolygon(QPolygonF({c + QPointF(-s * 0.6, -s), c + QPointF(s * 0.9, 0), c + QPointF(-s * 0.6, s)}));
      break;
    case Glyph::Pause:
      p.drawRect(QRectF(c.x() - s * 0.8, c.y() - s, s * 0.55, 2 * s));
      p.drawRect(QRectF(c.x() + s * 0.25, c.y() - s, s * 0.55, 2 * s));
      break;
    case Glyph::Stop: p.drawRect(QRectF(c.x() - s * 0.85, c.y() - s * 0.85, s * 1.7, s * 1.7)); break;
    case Glyph::Options:
      // three sliders
      for (int i = -1; i <= 1; ++i) {
        const qreal y = c.y() + i * s * 0.7;
        p.drawRect(QRectF(c.x() - s, y - 0.5, 2 * s, 1.2));
        p.drawEllipse(QPointF(c.x() + i * s * 0.5, y), 1.8, 1.8);
      }
      break;
    case Glyph::Info: {
      p.drawEllipse(QPointF(c.x(), c.y() - s * 0.75), 1.5, 1.5);
      p.drawRect(QRectF(c.x() - 1.2, c.y() - s * 0.3, 2.4, s * 1.3));
      break;
    }
    // Close is stroked with a pen rather than filled, inset 2 px at the top-left and 1 px at the
    // bottom-right, and does not use s.
    case Glyph::Close:
      p.setPen(QPen(ink, 1.6));
      p.drawLine(QPointF(r.left() + 2, r.top() + 2), QPointF(r.right() - 1, r.bottom() - 1));
      p.drawLine(QPointF(r.right() - 1, r.top() + 2), QPointF(r.left() + 2, r.bottom() - 1));
      break;
  }
  p.restore();
}

void caption(QPainter& p, const QRect& r, const QString& text, const QFont& font, const QColor& ink) {
  p.save();
  p.setFont(font);
  p.setPen(ink);
  p.drawText(r, Qt::AlignCenter, text);
  p.restore();
}

QFont pixelFont(const char* face, int pixels, bool bold = false) {
  QFont f(QString::fromLatin1(face));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// Each button's face is drawn before its glyph or caption so the symbol lies on top; every name in
// both tables must be a control of the skin, or rect() aborts. modemCaption lets each skin label
// b_isdn in its own words.
void paintButtons(QPainter& p, const Skin& skin, const QColor& face, const QColor& ink, const QFont& textFont,
                  const char* modemCaption) {
  const std::pair<const char*, Glyph> glyphs[] = {{"b_play", Glyph::Play},
                                                  {"b_pause", Glyph::Pause},
                                                  {"b_stop", Glyph::Stop},
                                                  {"b_cfg", Glyph::Options},
                                                  {"b_info", Glyph::Info}};
  for (const auto& [name, g] : glyphs) {
    raised(p, skin.rect(name), face);
    glyph(p, skin.rect(name), g, ink);
  }
  const std::pair<const char*, const char*> texts[] = {
      {"b_dsl", "DSL"}, {"b_isdn", modemCaption}, {"b_chat", "Chat"}, {"b_aktuelles", "Aktuelles"}};
  for (const auto& [name, text] : texts) {
    raised(p, skin.rect(name), face);
    caption(p, skin.rect(name), QString::fromUtf8(text), textFont, ink);
  }
}

// The volume bar's groove, drawn under the bar control.
void groove(QPainter& p, const QRect& r, const QColor& fill) {
  // Narrows the rectangle to a centred strip by taking height/2 - 2 off the top and the bottom; a
  // 10 px tall bar gives 3 off each side, leaving a 4 px groove.
  sunken(p, r.adjusted(0, r.height() / 2 - 2, 0, -(r.height() / 2 - 2)), fill);
}

void paintStandard(QPainter& p, const Skin& s) {
  // Body: a rounded slab, its edge drawn without smoothing so that the
  // outline is exact against the key colour.
  QPainterPath body;
  body.addRoundedRect(QRectF(0, 0, s.size.width(), s.size.height()), 14, 14);
  QLinearGradient metal(0, 0, 0, s.size.height());
  metal.setColorAt(0, QColor(70, 78, 102));
  metal.setColorAt(1, QColor(30, 34, 48));
  p.fillPath(body, metal);

  const QColor screen(8, 16, 30);
  sunken(p, QRect(4, 4, 282, 40), screen);
  // Growing the rectangle one pixel up and left puts the panel's dark top and left border just
  // outside the control's area.
  sunken(p, s.rect("p_info").adjusted(-1, -1, 0, 0), QColor(2, 8, 16));
  sunken(p, s.rect("p_spec").adjusted(-1, -1, 0, 0), Qt::black);
  groove(p, s.rect("b_vol"), QColor(12, 20, 34));

  paintButtons(p, s, QColor(86, 98, 128), QColor(240, 196, 84), pixelFont("DejaVu Sans", 9, true), "ISDN / MODEM");
  raised(p, s.rect("b_close"), QColor(150, 50, 50));
  glyph(p, s.rect("b_close"), Glyph::Close, QColor(250, 230, 230));

  // The name plate uses a fixed rectangle, not the geometry of a control.
  caption(p, QRect(146, 74, 56, 26), QStringLiteral("daVozazu"), pixelFont("DejaVu Serif", 11, true),
          QColor(150, 165, 200));
}

void paintKapsel(QPainter& p, const Skin& s) {
  // A capsule: two half discs joined by a band; an inner ring in brass.
  const QRectF all(0, 0, s.size.width(), s.size.height());
  QPainterPath body;
  // A corner radius of half the height turns both ends into full half discs; the brass ring is
  // inset 5 px with its radius cut by 5 so it runs parallel to the edge.
  body.addRoundedRect(all, s.size.height() / 2.0, s.size.height() / 2.0);
  QRadialGradient wood(all.center(), all.width() / 2);
  wood.setColorAt(0, QColor(96, 58, 30));
  wood.setColorAt(1, QColor(48, 26, 12));
  p.fillPath(body, wood);
  p.setPen(QPen(QColor(196, 150, 70), 2));
  p.drawRoundedRect(all.adjusted(5, 5, -5, -5), s.size.height() / 2.0 - 5, s.size.height() / 2.0 - 5);

  // A speaker grille in the left end.
  p.setPen(QPen(QColor(30, 16, 6), 2));
  // Five rings, radii 8 to 40 in steps of 8, centred at (40, 60), which is the vertical middle of
  // the 120 px tall capsule.
  for (int r = 8; r <= 40; r += 8) p.drawEllipse(QPoint(40, 60), r, r);

  const QColor screen(20, 12, 4);
  sunken(p, QRect(66, 10, 208, 70), screen);
  sunken(p, s.rect("p_spec").adjusted(-1, -1, 0, 0), Qt::black);
  sunken(p, s.rect("p_info").adjusted(-1, -1, 0, 0), QColor(10, 5, 0));
  groove(p, s.rect("b_vol"), QColor(30, 16, 6));

  paintButtons(p, s, QColor(140, 96, 48), QColor(255, 226, 160), pixelFont("DejaVu Sans Condensed", 8, true), "Modem");
  raised(p, s.rect("b_close"), QColor(120, 30, 20));
  glyph(p, s.rect("b_close"), Glyph::Close, QColor(255, 220, 200));
}

// A control with no font entry, so the layout file gets only its position and size.
SkinControl place(const char* name, QRect rect) { return {name, rect, {}}; }

// style: bold, italic, underline flags by position, "-" for off.
SkinControl label(const char* name, QRect rect, const char* face, int points, QColor color, const char style[4]) {
  // The size is set in points, so points() writes it back unchanged.
  QFont font(QString::fromLatin1(face));
  font.setPointSize(points);
  font.setBold(style[0] != '-');
  font.setItalic(style[1] != '-');
  font.setUnderline(style[2] != '-');
  return {name, rect, SkinFont{font, color}};
}

// The window's design, with the bitrate label as wide as the screen panel
// leaves room for: the bitrate with its visualisation number and the
// homepage show whole.
QList<SkinControl> standardControls() {
  // Starts from the design layout and only moves the bitrate label's right edge to pixel column
  // 283.
  QList<SkinControl> controls = designSkinControls();
  for (SkinControl& c : controls)
    if (c.name == "l_progress") c.geometry.setRight(283);
  return controls;
}

// The standard skin takes its size and controls from the design layout; the capsule lists its own,
// and each name paintKapsel and paintButtons look up appears in that list.
QList<Skin> skins() {
  return {
      {"standard", kDesignClientSize, QColor(255, 0, 255), QColor(0, 255, 0), standardControls(),
       "Standard\r\nDie Grundausstattung von daVozazu: ein dunkles Pult in 300 x 110 Pixeln mit "
       "Zeitanzeige, Lauftext, Spektrum und allen Tasten.\r\n",
       paintStandard},
      {"kapsel",
       {340, 120},
       QColor(0, 128, 128),
       QColor(255, 140, 0),
       {place("i_skin", {0, 0, 340, 120}),
        label("l_time", {70, 12, 104, 26}, "DejaVu Sans Mono", 15, QColor(255, 191, 0), "b--"),
        label("l_status", {70, 40, 70, 18}, "DejaVu Serif", 8, QColor(255, 236, 200), "-i-"),
        label("l_progress", {144, 42, 128, 14}, "DejaVu Sans", 7, QColor(230, 170, 90), "---"),
        place("p_info", {70, 62, 200, 17}), place("p_spec", {180, 12, 90, 28}), place("b_vol", {70, 82, 200, 10}),
        place("b_play", {112, 94, 20, 16}), place("b_pause", {136, 94, 20, 16}), place("b_stop", {160, 94, 20, 16}),
        place("b_cfg", {184, 94, 20, 16}), place("b_info", {208, 94, 20, 16}), place("b_dsl", {277, 34, 54, 12}),
        place("b_isdn", {277, 48, 54, 12}), place("b_chat", {277, 62, 54, 12}), place("b_aktuelles", {277, 76, 54, 12}),
        place("b_close", {296, 18, 11, 11})},
       "Kapsel\r\nEin Empfänger in Holz und Messing, 340 x 120 Pixel, mit runden Enden, Bernstein-Schrift "
       "und dem Spektrum oben rechts.\r\n",
       paintKapsel},
  };
}

bool writeText(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Truncating replaces any earlier file; success needs every byte written.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(bytes) == bytes.size();
}

// Layout files give font sizes in points; a design size in pixels is
// converted at 96 dots per inch, the resolution it was chosen for.
int points(const QFont& font) {
  // A font sized in pixels has no point size, so it is converted; e.g. 12 px * 72 / 96 = 9 points.
  return font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 72.0 / 96.0);
}

// Three characters in the order label() reads them; a bold, upright, plain font gives "b--".
QByteArray styleFlags(const QFont& font) {
  return QByteArray(font.bold() ? "b" : "-") + (font.italic() ? "i" : "-") + (font.underline() ? "u" : "-");
}

// Writes one bracketed section per control with CRLF line ends and a blank line after each
// section; font lines appear only for controls that carry a font, and p_info gets the skin's
// scrolling-text colour as its font_color.
QByteArray layoutFile(const Skin& s) {
  QByteArray out;
  for (const SkinControl& c : s.controls) {
    out += "[" + c.name + "]\r\n";
    out += "pos_x=" + QByteArray::number(c.geometry.x()) + "\r\n";
    out += "pos_y=" + QByteArray::number(c.geometry.y()) + "\r\n";
    out += "width=" + QByteArray::number(c.geometry.width()) + "\r\n";
    out += "height=" + QByteArray::number(c.geometry.height()) + "\r\n";
    if (c.font) {
      out += "font_name=" + c.font->font.family().toUtf8() + "\r\n";
      out += "font_size=" + QByteArray::number(points(c.font->font)) + "\r\n";
      out += "font_color=" + QByteArray::number(skinValue(c.font->color)) + "\r\n";
      out += "font_style=" + styleFlags(c.font->font) + "\r\n";
    }
    if (c.name == "p_info") out += "font_color=" + QByteArray::number(skinValue(s.scrollColor)) + "\r\n";
    out += "\r\n";
  }
  return out;
}

bool paint(const Skin& s, const QDir& root) {
  if (!root.mkpath(QString::fromLatin1(s.folder))) return false;
  const QDir folder(root.filePath(QString::fromLatin1(s.folder)));
  QImage picture(s.size, QImage::Format_RGB32);
  // Filling with the key colour first leaves every pixel the body does not cover, such as the
  // corners outside the rounded outline, in the key colour.
  picture.fill(s.key);
  QPainter painter(&picture);
  s.paintBody(painter, s);
  painter.end();
  // The key colour must stay in the bottom-left corner.
  if (picture.pixelColor(0, s.size.height() - 1) != s.key) return false;
  // The picture is saved as 24-bit RGB; the three files are written in order and the first failure
  // stops the rest.
  return picture.convertToFormat(QImage::Format_RGB888).save(folder.filePath("kvskin.bmp"), "BMP") &&
         writeText(folder.filePath("kvskin.ini"), layoutFile(s)) &&
         writeText(folder.filePath("kvinfo.txt"), QByteArray(s.info));
}

}  // namespace

int main(int argc, char** argv) {
  // Painting needs fonts, not a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Fonts are rendered without a display through the offscreen platform, unless the caller already
  // chose one.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    QTextStream(stderr) << "usage: davozazu-paint-skins <skins folder>\n";
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  // Each skin goes into its own subfolder of the given folder; the first failure ends with status
  // 1, leaving the skins already written in place.
  for (const Skin& s : skins()) {
    if (!paint(s, root)) {
      QTextStream(stderr) << "cannot paint skin " << s.folder << " in " << root.path() << "\n";
      return 1;
    }
  }
  return 0;
}

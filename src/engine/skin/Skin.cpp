#include "Skin.h"

#include "DisplayText.h"
#include "IniFile.h"
#include "WindowShape.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <algorithm>

SkinControl* SkinFace::control(const QByteArray& name) {
  for (SkinControl& c : controls)
    if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

const SkinControl* SkinFace::control(const QByteArray& name) const {
  return const_cast<SkinFace*>(this)->control(name);
}

namespace {

QString tooLarge(qint64 width, qint64 height) {
  return QStringLiteral("ist mit %1 x %2 Pixeln zu groß (höchstens %3 x %3)").arg(width).arg(height).arg(kMaxSkinSide);
}

// The numbers of a BMP header that decide how many bytes its pixels take,
// each in a 64-bit value: a header may give any 32-bit number, and only
// after the checks below are they small enough to compute with.
struct BmpHeader {
  qint64 pixelOffset;
  qint64 width;
  qint64 height;  // negative for rows stored top down
  qint64 bitsPerPixel;
  qint64 compression;
};

std::optional<BmpHeader> bmpHeader(const QByteArray& bytes) {
  if (!bytes.startsWith("BM") || bytes.size() < 26) return std::nullopt;
  const char* at = bytes.constData();
  const qint64 pixelOffset = qFromLittleEndian<quint32>(at + 10);
  // The old core header holds 16-bit sizes and no compression.
  if (qFromLittleEndian<quint32>(at + 14) == 12)
    return BmpHeader{pixelOffset, qFromLittleEndian<quint16>(at + 18), qFromLittleEndian<quint16>(at + 20),
                     qFromLittleEndian<quint16>(at + 24), 0};
  if (bytes.size() < 34) return std::nullopt;
  return BmpHeader{pixelOffset, qFromLittleEndian<qint32>(at + 18), qFromLittleEndian<qint32>(at + 22),
                   qFromLittleEndian<quint16>(at + 28), qFromLittleEndian<quint32>(at + 30)};
}

// Why a BMP file cannot be a skin picture, judged from its header alone;
// empty when the header is sound (or the file is no BMP: the decoder judges
// those). An uncompressed picture whose rows end before the header says
// they do counts as unusable: the decoder would fill the missing rows with
// garbage instead of failing.
QString bmpHeaderProblem(const QByteArray& bytes) {
  const std::optional<BmpHeader> header = bmpHeader(bytes);
  if (!header) return {};
  const qint64 rows = std::abs(header->height);
  if (header->width <= 0 || rows == 0)
    return QStringLiteral("gibt %1 x %2 Pixel an").arg(header->width).arg(header->height);
  if (header->width > kMaxSkinSide || rows > kMaxSkinSide) return tooLarge(header->width, rows);
  if (!QList<qint64>{1, 4, 8, 16, 24, 32}.contains(header->bitsPerPixel))
    return QStringLiteral("gibt %1 Bit je Pixel an").arg(header->bitsPerPixel);
  if (header->compression != 0 && header->compression != 3) return {};
  const qint64 rowBytes = (header->width * header->bitsPerPixel + 31) / 32 * 4;
  if (header->pixelOffset + rowBytes * rows > bytes.size()) return QStringLiteral("ist unvollständig");
  return {};
}

}  // namespace

QImage readSkinPicture(const QString& path, QString* problem) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    *problem = QStringLiteral("%1 fehlt").arg(path);
    return {};
  }
  // Four bytes a pixel at the largest size, and room for a header.
  constexpr qint64 kMaxFileSize = qint64(kMaxSkinSide) * kMaxSkinSide * 4 + 65536;
  if (file.size() > kMaxFileSize) {
    *problem = QStringLiteral("%1 ist zu groß").arg(path);
    return {};
  }
  const QByteArray bytes = file.readAll();
  if (const QString headerProblem = bmpHeaderProblem(bytes); !headerProblem.isEmpty()) {
    *problem = path + QLatin1Char(' ') + headerProblem;
    return {};
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize announced = reader.size();
  if (announced.width() > kMaxSkinSide || announced.height() > kMaxSkinSide) {
    *problem = path + QLatin1Char(' ') + tooLarge(announced.width(), announced.height());
    return {};
  }
  QImage picture = reader.read();
  if (picture.isNull()) {
    *problem = QStringLiteral("%1 ist kein lesbares Bild: %2").arg(path, reader.errorString());
    return {};
  }
  if (picture.width() > kMaxSkinSide || picture.height() > kMaxSkinSide) {
    *problem = QStringLiteral("%1 ist zu groß").arg(path);
    return {};
  }
  return picture;
}

namespace {

// Values from a layout file in a range the window can hold: positions
// within one window size either side (a skin may push a control out of
// sight), sizes between nothing and the whole window.
QRect clampedToWindow(int x, int y, int width, int height, QSize client) {
  const int w = client.width();
  const int h = client.height();
  return QRect(std::clamp(x, -w, w), std::clamp(y, -h, h), std::clamp(width, 0, w), std::clamp(height, 0, h));
}

constexpr int kMaxFontSize = 144;

// The value of `key` in every section, by section in file order.
class LayoutFile {
 public:
  explicit LayoutFile(const QString& path) : ini_(path) {
    for (const char* key : {"pos_x", "pos_y", "width", "height", "font_name", "font_size", "font_color", "font_style"})
      values_.append({key, ini_.sectionValues(key)});
  }

  QList<QByteArray> sections() const { return ini_.sectionNames(); }

  std::optional<QByteArray> value(qsizetype section, const char* key) const {
    for (const auto& [name, perSection] : values_)
      if (name == key && section < perSection.size()) return perSection[section].second;
    return std::nullopt;
  }

  int integer(qsizetype section, const char* key, int current) const {
    const std::optional<QByteArray> text = value(section, key);
    if (!text) return current;
    bool ok = false;
    const int number = text->toInt(&ok, 10);
    return ok ? number : current;
  }

 private:
  IniFile ini_;
  QList<std::pair<QByteArray, QList<std::pair<QByteArray, std::optional<QByteArray>>>>> values_;
};

void applyLabelFont(SkinFont& label, const LayoutFile& layout, qsizetype section) {
  if (const std::optional<QByteArray> face = layout.value(section, "font_name"); face && !face->isEmpty())
    label.font.setFamily(displayText(*face));
  const int size = layout.integer(section, "font_size", 0);
  if (size > 0) label.font.setPointSize(std::min(size, kMaxFontSize));
  const int color = layout.integer(section, "font_color", -1);
  if (color >= 0 && color <= 0xffffff) label.color = colorFromNumber(color);

  // Counted in characters, not bytes: "ä-u" written in UTF-8 has three.
  const QList<uint> style = displayText(layout.value(section, "font_style").value_or("---")).toUcs4();
  const bool flags = style.size() == 3;
  label.font.setBold(flags && style[0] != '-');
  label.font.setItalic(flags && style[1] != '-');
  label.font.setUnderline(flags && style[2] != '-');
}

void applyLayout(SkinFace& face, const QString& path, SkinLoadResult& result) {
  const LayoutFile layout(path);
  const QList<QByteArray> sections = layout.sections();
  for (qsizetype s = 0; s < sections.size(); ++s) {
    const QByteArray& section = sections[s];
    SkinControl* control = face.control(section);
    if (!control) continue;
    const QRect& now = control->geometry;
    control->geometry = clampedToWindow(layout.integer(s, "pos_x", now.x()), layout.integer(s, "pos_y", now.y()),
                                        layout.integer(s, "width", now.width()),
                                        layout.integer(s, "height", now.height()), face.clientSize());
    if (section.startsWith('l') && control->font) applyLabelFont(*control->font, layout, s);
    if (section == "p_info") {
      const int color = layout.integer(s, "font_color", -1);
      if (color >= 0 && color <= 0xffffff) face.scrollFontColor = colorFromNumber(color);
    }
  }
  result.layoutRead = true;
}

// kvconfig.ini names a folder inside the skins folder, never a path to
// somewhere else: no separators (of either system), no "." or "..".
bool isSkinFolderName(const QString& name) {
  return !name.contains(u'/') && !name.contains(u'\\') && name != u"." && name != u"..";
}

}  // namespace

SkinLoadResult loadSkin(SkinFace& face, const QString& skinsFolder, const QString& name) {
  SkinLoadResult result;
  const QDir folder(QDir(skinsFolder).filePath(name.isEmpty() ? QStringLiteral("standard") : name));

  QString problem;
  QImage picture;
  if (isSkinFolderName(name))
    picture = readSkinPicture(folder.filePath(QStringLiteral("kvskin.bmp")), &problem);
  else
    problem = QStringLiteral("Der Skin-Name \"%1\" führt aus dem Skin-Ordner heraus").arg(name);
  if (!picture.isNull()) {
    face.picture = std::move(picture);
    result.pictureLoaded = true;
    const QString layoutPath = folder.filePath(QStringLiteral("kvskin.ini"));
    if (QFileInfo(layoutPath).isFile()) applyLayout(face, layoutPath, result);
  } else {
    result.problems.append(problem);
  }

  // The window keeps filling its client area with the picture.
  if (SkinControl* image = face.control("i_skin")) image->geometry = QRect(QPoint(0, 0), face.clientSize());

  const QRegion region = buildWindowRegion(face.picture);
  if (!region.isEmpty())
    face.region = region;
  else if (!face.picture.isNull())
    result.problems.append(QStringLiteral("Das Bild hat nur die Schlüsselfarbe; die bisherige Fensterform bleibt"));

  const SkinControl* info = face.control("p_info");
  const QSize infoSize = info ? info->geometry.size() : QSize();
  face.scrollBackground = QImage(infoSize, QImage::Format_RGB32);
  if (!face.scrollBackground.isNull()) {
    face.scrollBackground.fill(Qt::black);
    QPainter painter(&face.scrollBackground);
    painter.drawImage(-info->geometry.topLeft(), face.picture);
  }

  const SkinControl* spectrumBox = face.control("p_spec");
  face.peakLevels = QList<float>((spectrumBox ? spectrumBox->geometry.width() : 0) / 4 + 1, 0.0f);
  return result;
}

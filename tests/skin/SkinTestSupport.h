// Skin folders written on the fly for the skin tests.
#pragma once

#include "Skin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

// The controls of the main window at their design places, with the label
// fonts the window starts with.
inline QList<SkinControl> designControls() {
  auto label = [](const char* face, int size, int color) {
    QFont font(QString::fromLatin1(face));
    font.setPointSize(size);
    return SkinFont{font, colorFromNumber(color)};
  };
  return {{"i_skin", {0, 0, 300, 110}, {}},
          {"l_time", {10, 6, 90, 23}, label("Verdana", 14, 50420)},
          {"l_status", {9, 27, 90, 17}, label("Courier New", 8, 16765817)},
          {"l_progress", {104, 27, 70, 14}, label("Courier New", 8, 57343)},
          {"p_info", {102, 7, 183, 17}, {}},
          {"p_spec", {4, 45, 96, 25}, {}},
          {"b_vol", {101, 45, 101, 12}, {}},
          {"b_play", {16, 74, 20, 22}, {}},
          {"b_pause", {40, 74, 20, 22}, {}},
          {"b_stop", {64, 74, 22, 22}, {}},
          {"b_cfg", {92, 74, 25, 22}, {}},
          {"b_info", {120, 74, 22, 22}, {}},
          {"b_dsl", {206, 47, 82, 14}, {}},
          {"b_isdn", {206, 61, 82, 14}, {}},
          {"b_chat", {206, 75, 82, 13}, {}},
          {"b_aktuelles", {206, 88, 82, 13}, {}},
          {"b_close", {286, 3, 9, 10}, {}}};
}

inline SkinFace designFace() {
  SkinFace face;
  face.picture = QImage(300, 110, QImage::Format_RGB32);
  face.picture.fill(Qt::darkGray);
  face.controls = designControls();
  face.scrollFontColor = QColor(0, 255, 0);
  return face;
}

// A picture of the given size: outside magenta (also in the bottom-left
// corner), a grey body inset by `inset` pixels, a pattern under p_info's
// design place so that the scroller background can be checked.
inline QImage skinPicture(QSize size, int inset = 2) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 255));
  for (int y = inset; y < size.height() - inset; ++y)
    for (int x = inset; x < size.width() - inset; ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, 100));
  return picture;
}

class SkinFolder {
 public:
  SkinFolder() { QDir(dir_.path()).mkpath(QStringLiteral("skins")); }
  QString skins() const { return dir_.filePath(QStringLiteral("skins")); }
  QString file(const QString& skin, const QString& name) const {
    QDir(skins()).mkpath(skin);
    return QDir(skins()).filePath(skin + QLatin1Char('/') + name);
  }
  void picture(const QString& skin, const QImage& image) const {
    image.save(file(skin, QStringLiteral("kvskin.bmp")), "BMP");
  }
  void bytes(const QString& skin, const QString& name, const QByteArray& content) const {
    QFile f(file(skin, name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
  }
  void layout(const QString& skin, const QByteArray& ini) const { bytes(skin, QStringLiteral("kvskin.ini"), ini); }

 private:
  QTemporaryDir dir_;
};

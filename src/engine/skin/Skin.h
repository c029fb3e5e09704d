// The skin loader: a skin folder skins/<name>/ gives the main window its
// picture (kvskin.bmp), the places and label fonts of its controls
// (kvskin.ini) and, from the picture, its shape, the background of the info
// scroller and the size of the spectrum's peak array. The window's state is
// kept here as plain values (SkinFace) so that the loader runs without a
// window; the main window copies it onto its widgets.
#pragma once

#include "ColorNumber.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <optional>

struct SkinFont {
  QFont font;
  QColor color;
};

// One control of the main window that a layout section can address.
struct SkinControl {
  QByteArray name;
  QRect geometry;
  std::optional<SkinFont> font;  // labels only
};

struct SkinFace {
  QImage picture;  // i_skin; its size is the window's client size
  QList<SkinControl> controls;
  QColor scrollFontColor;
  QRegion region;           // window shape; empty until a picture gave one
  QImage scrollBackground;  // the piece of the picture under p_info
  QList<float> peakLevels;  // p_spec width div 4 + 1 entries

  SkinControl* control(const QByteArray& name);  // without regard to case
  const SkinControl* control(const QByteArray& name) const;
  QSize clientSize() const { return picture.size(); }
};

struct SkinLoadResult {
  bool pictureLoaded = false;
  bool layoutRead = false;
  // Why something of the skin was not taken (for the curious: the window
  // shows no message, it just keeps what it had).
  QStringList problems;
};

// Pictures beyond this size in either direction are refused.
constexpr int kMaxSkinSide = 4096;

// Applies skins/<name>/ of skinsFolder to face; an empty name means
// "standard". A missing or unusable skin keeps the current picture and
// layout; the shape, scroller background and peak array are rebuilt from
// the picture in any case.
SkinLoadResult loadSkin(SkinFace& face, const QString& skinsFolder, const QString& name);

// The picture of a skin folder, or a null image with the reason in *problem
// (missing, unreadable, too large).
QImage readSkinPicture(const QString& path, QString* problem);
